// TAppContext: what the features of the shell share (settings, project, compiler driver,
// commands module, tag stores, dialogs, tips, the busy state) and the few services they call
// (open a file at a line, write to a pane, a status message). The main window creates and
// fills it; a feature takes the context instead of the window, so a test can give it a bare one.
#pragma once

#include "common/editappintfs.h"
#include "tags/tagmanager.h"

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;
class IUserDialogs;
class TAppTagging;
class TArgForm;
class TCommandsDataModule;
class TFEConfig;
class TFESystem;
class TProjectProp;

// A pane that takes lines: brings itself to the front, appends and scrolls to the end.
class ILinePane {
public:
    virtual ~ILinePane() = default;
    virtual void ShowLines(const QStringList &lines) = 0;
};

// The status bar's message panel.
class IStatusPanel {
public:
    virtual ~IStatusPanel() = default;
    virtual void SetStatusMessage(const QString &text) = 0;
};

class TAppContext {
public:
    // Shared objects, not owned: the main window creates and frees them (null before and after).
    TFEConfig *config = nullptr;
    TProjectProp *project = nullptr;
    TFESystem *feSystem = nullptr;
    TCommandsDataModule *commands = nullptr;
    TAppTagging *tagging = nullptr;
    // The program-arguments dialog: what the build, run and debug commands pass to a program.
    TArgForm *argForm = nullptr;
    // The tag store of the library that comes with the compiler.
    TTagManager extensionTags;
    // From a ProgressStart to the next ProgressStop.
    bool busy = false;
    // The window that dialogs and tool windows belong to (null in a bare context).
    QWidget *window = nullptr;
    // Panes and the status panel (null: what is written there is dropped).
    ILinePane *buildPane = nullptr;
    ILinePane *outputPane = nullptr;
    IStatusPanel *status = nullptr;

    // Services the main window fills; a bare context leaves them empty.
    std::function<void(const QString &name)> ShowTip;
    std::function<IEditorPtr(const QString &fileName, bool readOnly)> OpenFile;
    // Opens a project file in place of the open one.
    std::function<void(const QString &fileName)> OpenProject;
    // Clears the output area (Build and Output panes and the HTML page).
    std::function<void()> ClearOutput;
    // Runs a modal dialog (exec() when unset).
    std::function<int(QDialog *)> DialogRunner;
    // Notes the active editor's caret in the navigation history before a jump.
    std::function<void()> NoteJump;

    bool ProjectOpen() const;
    // The tag stores a lookup asks, in order: the project's (the active editor's own without a
    // project), the vendor packages' when there are any, the extension tags. The one place
    // where the set of stores is decided. Stores still being read are waited for.
    QList<TTagManager *> TagStores();
    IUserDialogs &Dialogs() const;
    // The debug session slot.
    IDebuggerPtr DebugSession() const { return AppSlots::Debugger; }
    void MaybeShowTip(const QString &name) const;
    IEditorPtr OpenOrActivateFile(const QString &fileName, bool readOnly = false) const;
    // Opens or activates the file and moves to a 1-based line; null when it could not open.
    IEditorPtr OpenFileAtLine(const QString &fileName, int line) const;
    void OpenProjectFile(const QString &fileName) const;
    // The program's arguments and its web switches from the arguments dialog.
    QString ProgramArgs() const;
    QString WebArgs() const;
    void ClearOutputArea() const;
    void WriteBuild(const QStringList &lines) const;
    void WriteOutput(const QStringList &lines) const;
    void SetStatusMessage(const QString &text) const;
    int RunDialog(QDialog *dialog) const;
    void RecordJump() const;
};
