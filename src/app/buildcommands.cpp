// The build commands on the application context: the compiler driver does the work, the
// window's output area shows it.
#include "buildcommands.h"

#include "appcontext.h"
#include "argform.h"
#include "buildresults.h"

#include "common/userdialogs.h"
#include "driver/fesystem.h"
#include "driver/processrunner.h"
#include "project/projectprop.h"

#include <QDialog>

// The commands keep references to the context and the window, so both must outlive this object.
TBuildCommands::TBuildCommands(TAppContext &context, IBuildWindow &window)
    : m_ctx(context), m_window(window)
{
}

bool TBuildCommands::CanBuild() const
{
    // Building needs only an open project and a context that is not busy; CanSetProgramArgs below
    // tests the same two things.
    return m_ctx.ProjectOpen() && !m_ctx.busy;
}

bool TBuildCommands::CanInterpret() const
{
    // Interpreting also needs a main file set, because interpretMainFile hands project->mainFile
    // to the interpreter.
    return m_ctx.ProjectOpen() && !m_ctx.project->mainFile.isEmpty() && !m_ctx.busy;
}

bool TBuildCommands::CanClean() const
{
    return m_ctx.ProjectOpen() && m_ctx.project->CanClean() && !m_ctx.busy;
}

bool TBuildCommands::CanRunProgram() const
{
    // bProjGoClick consults this after a build as well, so a build that left no output makes Go
    // report a failed compilation instead of running.
    return m_ctx.ProjectOpen() && m_ctx.project->OutputExists() && !m_ctx.busy;
}

bool TBuildCommands::CanSetProgramArgs() const
{
    return m_ctx.ProjectOpen() && !m_ctx.busy;
}

bool TBuildCommands::HasNamedActiveEditor()
{
    // A null active editor, an untitled one and one with an empty file name all count as having no
    // file.
    const IEditorPtr editor = AppSlots::ActiveEditor;
    return editor && !editor->IsUntitled() && !editor->GetFileName().isEmpty();
}

void TBuildCommands::AskToSave()
{
    // Nothing is saved when no editor factory is set.
    if (AppSlots::EditorFactory)
        AppSlots::EditorFactory->SaveAll(true);
}

void TBuildCommands::buildProject()
{
    TProjectProp *p = m_ctx.project;
    // The main-file check comes before any saving or clearing, so a refused build leaves the panes
    // as they were.
    if (p->IsProgramType() && p->mainFile.isEmpty()) {
        ShowError(QStringLiteral("You must first set a Main File in Project Properties. This "
                                 "will be the program entry point."));
        return;
    }
    AskToSave();
    m_window.ClearOutputArea();
    m_window.ShowOutputPage();
    // Old output is deleted before building, so OutputExists afterwards depends on this build
    // alone; the make file is rewritten every time.
    p->DeleteOutput();
    p->WriteMakeFile();
    // A non-zero btype selects the optimized build and 0 the development build; a result of -1
    // means the compiler was never started.
    const int ran =
        p->btype != 0 ? m_ctx.feSystem->BuildOptimized() : m_ctx.feSystem->BuildDevelopment();
    // When nothing reached the Output pane, the Build page is brought to the front instead.
    if (m_window.OutputEmpty())
        m_window.ShowBuildPage();
    // A compiler that was never started leaves no outcome of its own.
    const TRunOutcome outcome = ran == -1 ? TRunOutcome() : LastRunOutcome();
    // The closing line is worked out from the Build pane as it stands, then appended, so
    // BuildClosingLine never sees a closing line of its own.
    m_window.AppendBuildLines({BuildClosingLine(outcome, m_window.BuildLines())});
    m_window.ShowResults();
    // Listeners receive the pane's lines with the closing line already included.
    if (BuildFinished)
        BuildFinished(m_window.BuildLines());
}

void TBuildCommands::cleanProject()
{
    m_window.ClearOutputArea();
    m_ctx.project->Clean();
}

void TBuildCommands::runProjectBinary()
{
    m_window.ClearOutputArea();
    // Without built output nothing runs, but ShowResults still runs over the cleared panes.
    if (m_ctx.project->OutputExists())
        m_ctx.feSystem->RunProgram(m_ctx.ProgramArgs());
    m_window.ShowResults();
}

void TBuildCommands::interpretMainFile()
{
    // Saving first makes the interpreter read what the editors show.
    m_window.SaveAllKeepingPage();
    m_window.ClearOutputArea();
    m_ctx.feSystem->Interpret(m_ctx.project->mainFile, m_ctx.WebArgs(), m_ctx.ProgramArgs());
    m_window.ShowResults();
    m_window.ScrollOutputToEnd();
}

void TBuildCommands::setProgramArgs()
{
    TArgForm *args = m_ctx.argForm;
    // A missing form or a cancelled dialog leaves the project untouched.
    if (!args || m_ctx.RunDialog(args) != QDialog::Accepted)
        return;
    // The history is appended before it is copied, so clargs contains the line just accepted.
    args->AppendCurrentToHistory();
    TProjectProp *p = m_ctx.project;
    p->clargs = args->History();
    p->clInUse = args->CurrentArgs();
    p->getargs = args->GetRows();
    p->postargs = args->PostRows();
    // Listeners hear of the change before the project is saved.
    if (ProgramArgsChanged)
        ProgramArgsChanged();
    p->SaveProject(false);
}

void TBuildCommands::actFileRunExecute()
{
    // An untitled editor has nothing on disk to run.
    if (!HasNamedActiveEditor())
        return;
    IEditorPtr editor = AppSlots::ActiveEditor;
    TArgForm *args = m_ctx.argForm;
    if (!args)
        return;
    if (m_ctx.RunDialog(args) != QDialog::Accepted) {
        // A cancelled run clears the form's command line rather than keeping what was typed.
        args->SetCurrentArgs(QString());
        return;
    }
    args->AppendCurrentToHistory();
    m_window.SaveAllKeepingPage();
    m_window.ClearOutputArea();
    // A single file gets no web arguments, only the typed command line.
    m_ctx.feSystem->Interpret(editor->GetFilePath(), QString(), args->CurrentArgs());
    m_window.ShowResults();
}

void TBuildCommands::actFileInterpretExecute()
{
    IEditorPtr editor = AppSlots::ActiveEditor;
    if (!editor)
        return;
    // Unlike Build, a modified file is refused rather than saved; SaveAllKeepingPage below still
    // saves the other editors.
    if (editor->IsModified()) {
        ShowError(QStringLiteral("You must save the file before you can run it"));
        return;
    }
    m_window.SaveAllKeepingPage();
    m_window.ClearOutputArea();
    m_ctx.feSystem->Interpret(editor->GetFilePath(), QString(), QString());
    m_window.ShowResults();
    m_window.ScrollOutputToEnd();
}

void TBuildCommands::bProjGoClick()
{
    IEditorPtr editor = AppSlots::ActiveEditor;
    TProjectProp *p = m_ctx.project;
    // With neither an open project nor an editor there is nothing to build or interpret.
    if (!p->isOpen && !editor)
        return;
    if (editor) {
        editor->ClearMarkedLine();
        // Cancelling the save prompt stops Go altogether.
        if (editor->IsModified() && editor->AskSaveChanges() == saCancel)
            return;
    }
    // Past the early return, this holds exactly when the project is open; otherwise the editor's
    // file is interpreted.
    if (p->isOpen || !editor) {
        if (p->NeedsBuild())
            buildProject();
        // CanRun says whether this kind of project may run at all; CanRunProgram then looks for
        // the binary, which a failed build leaves missing because buildProject deleted the old
        // output.
        if (p->CanRun()) {
            if (CanRunProgram())
                runProjectBinary();
            else
                ShowInformation(QStringLiteral("Unable to find a binary: compilation failed. "
                                               "Check the Build Window for more details."));
        } else {
            ShowInformation(QStringLiteral("You can not run a project marked as a compiled "
                                           "library or web application."));
        }
        return;
    }
    actFileInterpretExecute();
}
