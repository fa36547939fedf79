// The choice Find Declaration offers when a name has several declarations: one row each with
// the declaration's text, its namespace or class, and its file and line, shown under the
// caret. Enter, a click or a double-click opens the row; Escape or a click elsewhere closes.
#pragma once

#include <QFrame>

class QTreeWidget;
class QsciScintilla;

class TDeclarationPopup : public QFrame {
    Q_OBJECT
public:
    struct TRow {
        QString text;  // the declaration's source line, trimmed
        QString owner; // its class or namespace, empty for the global namespace
        QString file;  // as shown (relative to the project where it can be)
        int line = 0;  // 1-based
    };

    explicit TDeclarationPopup(QWidget *parent = nullptr);

    // Shows the rows below the caret of control, the first one selected and focused.
    void Open(QsciScintilla *control, const QList<TRow> &rows);
    QTreeWidget *List() const { return m_list; }
    // Chooses the selected row: emits chosen and closes.
    void ChooseCurrent();

signals:
    void chosen(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_list;
};
