// TEditorTabSheet, the tab page of the main window's editor page control that holds one editor
// window: it carries the editor's icon, title and file name on its tab and a close button that
// asks the editor to close. Destroying the last page hides the page control.
#pragma once

#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class TEditorTabSheet : public QWidget {
    Q_OBJECT
public:
    // Adds itself to pages (with image 13 of the enabled images when the commands module
    // exists) and becomes the current page, unless a batch is open on pages.
    explicit TEditorTabSheet(QTabWidget *pages);

    // While one lives, pages added to the control do not come to the front one by one and
    // their texts go onto the tabs only when it ends: each change of the current page or of a
    // tab's text lays out the whole tab bar, which for thousands of editors restored at once
    // made the restore quadratic. Whoever opens a batch brings one page forward at its end.
    class TBatch
    {
    public:
        explicit TBatch(QTabWidget *pages);
        ~TBatch();
        TBatch(const TBatch &) = delete;
        TBatch &operator=(const TBatch &) = delete;

    private:
        QPointer<QTabWidget> m_pages;
    };
    ~TEditorTabSheet() override;

    QTabWidget *Pages() const { return m_pages; }
    void SetCaption(const QString &caption);
    void SetHint(const QString &hint);
    QString Caption() const;
    QString Hint() const;
    // What the tab's close button does; the button never removes the page itself.
    void SetOnCloseClicked(std::function<void()> handler) { m_onClose = std::move(handler); }
    void CloseClicked();

private:
    int Index() const;

    QPointer<QTabWidget> m_pages;
    std::function<void()> m_onClose;
    QString m_caption;
    QString m_hint;
    bool m_textsPending = false; // caption and hint wait for the end of a batch
};
