// The PHP completion list: a small window under the caret that shows (display, insert) items
// with the name part drawn bold, narrows to the items whose name starts with what has been
// typed since it opened, and ends when the caret leaves that word. The keyboard stays with
// the editing control; the list takes the keys it needs through an event filter.
#pragma once

#include "tags/sourcetag.h"

#include <QFrame>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>

class QLabel;
class QListView;
class QsciScintilla;
class TCompletionModel;

class TCompletionPopup : public QFrame {
    Q_OBJECT
public:
    explicit TCompletionPopup(const QList<QIcon> &images, QWidget *parent = nullptr);
    ~TCompletionPopup() override;

    // Opens the list for the control; what is typed from start (a byte position on the caret
    // line) on filters it. images holds one image index per item.
    void Open(QsciScintilla *control, const TCompletionList &list, const QList<int> &images,
              long start);
    // Ends the list without choosing (emits cancelled when it was open).
    void Cancel();
    bool IsActive() const { return !m_control.isNull(); }
    QsciScintilla *Control() const;
    // Where the typed word begins (a byte position of the control).
    long StartPosition() const { return m_start; }
    QString Typed() const { return m_typed; }
    // The plain display texts of the rows shown now, in order.
    QStringList VisibleTexts() const;
    // The item of the selected row, or -1.
    int CurrentItem() const;
    void SetCurrentItem(int item);

    // The name an item is filtered by: its insert text without the trailing "(" or blank.
    static QString ItemName(const TPropPair &item);
    // The display text without its bold commands, and split into (text, bold) runs.
    static QString PlainText(const QString &display);
    static QList<QPair<QString, bool>> Runs(const QString &display);
    // True when the name starts with the typed text, ignoring letter case.
    static bool Matches(const QString &name, const QString &typed);

signals:
    void selectionChanged(int item);
    // The user chose the item (Tab, Enter or a double-click); the list has ended.
    void chosen(int item);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void QueueRefresh();
    void Choose();
    void MoveSelection(int rows);
    void Place();
    void End();
    int RowWidth() const;

    TCompletionModel *m_model;
    QListView *m_view;
    QLabel *m_title;
    QPointer<QsciScintilla> m_control;
    QList<QMetaObject::Connection> m_connections;
    long m_start = -1;
    QString m_typed;
    bool m_refreshQueued = false;
    int m_width = 0;
};
