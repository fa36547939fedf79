// The services of the application context: each one goes to what the main window filled in,
// and does nothing (or answers null) in a bare context.

#include "appcontext.h"

#include "apptagging.h"
#include "argform.h"
#include "common/userdialogs.h"
#include "project/projectprop.h"

#include <QDialog>

// Builds the lookup order afresh on each call, so a project opened or closed since the last lookup
// is seen at once. For example, with no project, no active editor and no tagging object, the list
// holds the extension tags alone.
QList<TTagManager *> TAppContext::TagStores()
{
    QList<TTagManager *> stores;
    // TAppTagging::ProjectStore waits for a tag file still loading before it answers. The active
    // editor's own store is asked only when no open project has a store.
    if (ProjectOpen() && TAppTagging::ProjectStore(project))
        stores << TAppTagging::ProjectStore(project);
    else if (AppSlots::ActiveEditor && AppSlots::ActiveEditor->GetOwnTags())
        stores << AppSlots::ActiveEditor->GetOwnTags();
    // In a bare context tagging stays null, so the vendor store is skipped.
    if (tagging) {
        // The vendor packages' tags still being read are waited for, as the project's are.
        TTagManager &vendor = tagging->VendorStore();
        // The vendor store is waited for before Count is read, so a store still being read is not
        // left out as empty.
        vendor.WaitForLoad();
        if (vendor.Count() > 0)
            stores << &vendor;
    }
    // The extension tags always come last, so the list is never empty.
    stores << &extensionTags;
    return stores;
}

bool TAppContext::ProjectOpen() const
{
    return project && project->isOpen;
}

IUserDialogs &TAppContext::Dialogs() const
{
    return UserDialogs();
}

void TAppContext::MaybeShowTip(const QString &name) const
{
    if (ShowTip)
        ShowTip(name);
}

IEditorPtr TAppContext::OpenOrActivateFile(const QString &fileName, bool readOnly) const
{
    return OpenFile ? OpenFile(fileName, readOnly) : nullptr;
}

// Activation comes before GotoLine so the jump lands in the editor that is now in front. A null
// editor is passed back untouched.
IEditorPtr TAppContext::OpenFileAtLine(const QString &fileName, int line) const
{
    IEditorPtr editor = OpenOrActivateFile(fileName);
    if (editor) {
        editor->Activate();
        editor->GotoLine(line);
    }
    return editor;
}

void TAppContext::OpenProjectFile(const QString &fileName) const
{
    if (OpenProject)
        OpenProject(fileName);
}

QString TAppContext::ProgramArgs() const
{
    return argForm ? argForm->CurrentArgs() : QString();
}

QString TAppContext::WebArgs() const
{
    return argForm ? argForm->getWebArgs() : QString();
}

void TAppContext::ClearOutputArea() const
{
    if (ClearOutput)
        ClearOutput();
}

// With no pane set, as in a bare context, the lines are dropped.
void TAppContext::WriteBuild(const QStringList &lines) const
{
    if (buildPane)
        buildPane->ShowLines(lines);
}

void TAppContext::WriteOutput(const QStringList &lines) const
{
    if (outputPane)
        outputPane->ShowLines(lines);
}

void TAppContext::SetStatusMessage(const QString &text) const
{
    if (status)
        status->SetStatusMessage(text);
}

void TAppContext::RecordJump() const
{
    if (NoteJump)
        NoteJump();
}

// Returns the dialog's result code, whether it comes from the installed runner or from exec().
int TAppContext::RunDialog(QDialog *dialog) const
{
    return DialogRunner ? DialogRunner(dialog) : dialog->exec();
}
