// The editor factory: creating editors in the page control and working over all of them.
#include "editorfactory.h"

#include "editor.h"
#include "editorform.h"
#include "editortabsheet.h"

#include "common/mainnotify.h"
#include "settings/feconfig.h"

#include <QTabWidget>
#include <QVBoxLayout>

TEditorFactory::TEditorFactory() = default;

TEditorFactory::~TEditorFactory()
{
    // Documents that outlive the factory (held elsewhere) must not call back into it.
    for (const auto &e : m_editors)
        e->DetachFactory();
}

std::shared_ptr<TEditorFactory> TEditorFactory::Install()
{
    auto factory = std::make_shared<TEditorFactory>();
    AppSlots::EditorFactory = factory;
    return factory;
}

bool TEditorFactory::CanCloseAll()
{
    // Walks from the last editor to the first. QList::value yields a null pointer for an index out
    // of range, so an editor leaving the list during a question does not break the walk. Only
    // modified editors are asked, and the first Cancel ends the walk with false; saves made before
    // it stand.
    for (int i = int(m_editors.size()) - 1; i >= 0; --i) {
        const auto e = m_editors.value(i);
        if (e && e->IsModified() && e->AskSaveChanges() == saCancel)
            return false;
    }
    return true;
}

void TEditorFactory::CloseAll()
{
    for (int i = int(m_editors.size()) - 1; i >= 0; --i)
        if (const auto e = m_editors.value(i))
            e->Close();
}

void TEditorFactory::DiscardAll()
{
    for (int i = int(m_editors.size()) - 1; i >= 0; --i)
        if (const auto e = m_editors.value(i))
            e->Discard();
}

bool TEditorFactory::AnyModified()
{
    for (const auto &e : m_editors)
        if (e->IsModified())
            return true;
    return false;
}

// With ask, a Cancel leaves the remaining editors unsaved. Without ask, every modified editor is
// saved and none is asked.
void TEditorFactory::SaveAll(bool ask)
{
    for (int i = int(m_editors.size()) - 1; i >= 0; --i) {
        const auto e = m_editors.value(i);
        if (!e || !e->IsModified())
            continue;
        if (ask) {
            if (e->AskSaveChanges() == saCancel)
                break;
        } else {
            e->Save();
        }
    }
}

// On any exception, the editor, if already made, is taken out of the list, the page is deleted and
// the exception passes on to the caller.
IEditorPtr TEditorFactory::CreateEditor(QTabWidget *pages)
{
    pages->setVisible(true);
    auto *page = new TEditorTabSheet(pages);
    std::shared_ptr<TEditor> editor;
    try {
        auto *form = new TEditorForm(this, page);
        form->m_plugin = new TDebugSupportPlugin(form, form->SynEditor);
        if (m_config)
            form->ApplyOptions(m_config->editorOptions);
        form->SynEditor->setUtf8(true); // a new text is written as 8-bit UTF-8
        form->SynEditor->SetDropFilesHandler(m_dropHandler);

        editor = std::make_shared<TEditor>(this, form, page);
        form->SetEditor(editor);
        form->m_rawEditor = editor.get();
        TEditor *raw = editor.get();
        // The close button keeps a raw pointer and takes a shared one only on a click, so the
        // button does not keep the document alive.
        page->SetOnCloseClicked([raw] { raw->shared_from_this()->Close(); });

        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        m_editors.append(editor);
        form->show();
        form->SynEditor->setFocus();
        form->FormActivate();
    } catch (...) {
        if (editor)
            m_editors.removeAll(editor);
        delete page;
        throw;
    }
    // The page the user brings forward makes its editor the command target.
    if (!pages->property("qvEditorPages").toBool()) {
        pages->setProperty("qvEditorPages", true);
        connect(pages, &QTabWidget::currentChanged, this, [pages](int index) {
            auto *sheet = qobject_cast<TEditorTabSheet *>(pages->widget(index));
            auto *form = sheet ? sheet->findChild<TEditorForm *>() : nullptr;
            if (form)
                form->FormActivate();
        });
    }
    return editor;
}

int TEditorFactory::GetEditorCount()
{
    return int(m_editors.size());
}

IEditorPtr TEditorFactory::GetEditor(int index)
{
    return m_editors.value(index);
}

// Compares whole paths exactly and returns the first match in creation order, or null when none
// matches.
IEditorPtr TEditorFactory::FindEditor(const QString &filePath)
{
    for (const auto &e : m_editors)
        if (e->GetFilePath() == filePath)
            return e;
    return nullptr;
}

void TEditorFactory::LockAllForDebugging()
{
    // Iterates over a copy, so an editor that leaves the list while locking does not disturb the
    // loop.
    for (const auto &e : QList(m_editors))
        e->LockForDebugging();
}

void TEditorFactory::UnlockAllAfterDebugging()
{
    for (const auto &e : QList(m_editors))
        e->UnlockAfterDebugging();
}

void TEditorFactory::SetDropFilesHandler(TDropFilesHandler handler)
{
    m_dropHandler = std::move(handler);
}

TDropFilesHandler TEditorFactory::GetDropFilesHandler()
{
    return m_dropHandler;
}

// The taken pointer is held until return, so the editor is still alive while the main window
// handles WM_EDITORCLOSE. An editor not in the list is still announced, and a null one sends
// nothing.
void TEditorFactory::RemoveEditor(IEditor *editor)
{
    QString path;
    for (int i = 0; i < m_editors.size(); ++i) {
        if (static_cast<IEditor *>(m_editors[i].get()) == editor) {
            path = editor->GetFilePath();
            const auto keep = m_editors.takeAt(i); // released after the notification
            SendMainWindow(WM_EDITORCLOSE, path);
            return;
        }
    }
    if (editor)
        SendMainWindow(WM_EDITORCLOSE, editor->GetFilePath());
}

// Returns the lowest positive number not in use: with 1 and 3 taken it gives 2, and the next call
// gives 4.
int TEditorFactory::AllocUntitledNumber()
{
    int n = 1;
    while (m_untitled.contains(n))
        ++n;
    m_untitled.append(n);
    return n;
}

void TEditorFactory::ReleaseUntitledNumber(int n)
{
    // A number that was never given out is ignored.
    m_untitled.removeAll(n);
}
