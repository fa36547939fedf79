// The window of the hover: rich text in a tool-tip window of our own. Qt's own tool tip hides
// at the release of any key, so the one opened by Ctrl+K Ctrl+I was gone at once; this one
// stays until a key is pressed, the mouse moves on, or the editing control loses focus.
#pragma once

#include <QLabel>
#include <QPointer>

class THoverTip : public QLabel
{
    Q_OBJECT
public:
    explicit THoverTip(QWidget *parent = nullptr);
    // Shows html with its top left at a global point, closing with what happens in owner.
    void ShowAt(const QPoint &global, const QString &html, QWidget *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_viewport;
};
