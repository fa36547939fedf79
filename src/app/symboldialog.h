// The Go to Symbol box: a filter line over a list of symbols (name, class or namespace, file
// and line), shown at the top of the main window. Typing asks for new rows; Up and Down move
// in the list without leaving the filter; Enter or a double-click opens the row; Escape closes.
#pragma once

#include <QFrame>

class QLineEdit;
class QTreeWidget;

class TSymbolDialog : public QFrame
{
    Q_OBJECT
public:
    struct TRow {
        QString name;  // with the parameters of a function or method
        QString owner; // its class or namespace
        QString place; // file and line, or the extension's name
    };

    explicit TSymbolDialog(QWidget *parent = nullptr);

    // Shows the box over the top of window with the filter emptied and focused.
    void Open(QWidget *window);
    void SetRows(const QList<TRow> &rows);
    QLineEdit *Filter() const { return m_filter; }
    QTreeWidget *List() const { return m_list; }
    // Chooses the selected row: emits chosen and closes.
    void ChooseCurrent();

signals:
    void filterChanged(const QString &text);
    void chosen(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_filter;
    QTreeWidget *m_list;
};
