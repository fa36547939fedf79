// The interfaces through which the parts of the IDE reach editors, the debug session and the
// main window's project commands without knowing each other's classes, and the seven
// process-wide slots that hold the current implementations. Every user checks a slot for
// emptiness before calling through it. Editors and the debug session are shared objects: a
// slot holds a shared pointer, an emptied slot a null pointer.
#pragma once

#include "common/hash.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QsciScintilla;
class QAction;
class QTabWidget;
class TTagManager;

class IFileCommands {
public:
    virtual ~IFileCommands() = default;
    virtual bool CanClose() = 0;
    virtual bool CanSave() = 0;
    virtual bool CanSaveAs() = 0;
    virtual void Close() = 0;
    virtual void Save() = 0;
    virtual void SaveAs() = 0;
};

class IEditCommands {
public:
    virtual ~IEditCommands() = default;
    virtual bool CanCopy() = 0;
    virtual bool CanCut() = 0;
    virtual bool CanDelete() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanSelectAll() = 0;
    virtual bool CanUndo() = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Delete() = 0;
    virtual void Paste() = 0;
    virtual void Redo() = 0;
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
};

class ISearchCommands {
public:
    virtual ~ISearchCommands() = default;
    virtual bool CanFind() = 0;
    virtual bool CanFindNext() = 0;
    virtual bool CanFindPrev() = 0;
    virtual bool CanReplace() = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void FindPrev() = 0;
    virtual void Replace() = 0;
};

// Implemented by the main window for its whole life.
class IProjectCommands {
public:
    virtual ~IProjectCommands() = default;
    virtual bool CanCloseProject() = 0;
    virtual bool CanSaveProjectAs() = 0;
    virtual bool CanShowProperties() = 0;
    virtual bool CanBuild() = 0;
    virtual bool CanInterpret() = 0;
    virtual bool CanClean() = 0;
    virtual bool CanRunProgram() = 0;
    virtual bool CanSetProgramArgs() = 0;
    virtual bool CanDeploy() = 0;
    virtual bool CanFindDeclaration(QAction *action) = 0; // may change the action's caption
    virtual bool CanTopicSearch(QAction *action) = 0;     // may change the action's caption
    virtual bool CanBrowseFolder() = 0;
    virtual bool IsBusy() = 0;
    virtual void Interpret() = 0;
    virtual void Clean() = 0;
    virtual void CloseProject() = 0;
    virtual void Build() = 0;
    virtual void ShowProperties() = 0;
    virtual void NewProject() = 0;
    virtual void Deploy() = 0;
    virtual void RunProgram() = 0;
    virtual void SetProgramArgs() = 0;
    virtual void SaveProjectAs() = 0;
    virtual void OpenProject() = 0;
    virtual void FindDeclaration() = 0;
    virtual void TopicSearch() = 0;
    virtual void BrowseFolder() = 0;
};

// Answers of IEditor::AskSaveChanges.
enum TSaveAnswer { saYes = 0, saNo = 1, saCancel = 2 };

class IEditor {
public:
    virtual ~IEditor() = default;
    virtual void Activate() = 0;
    virtual TSaveAnswer AskSaveChanges() = 0;
    virtual bool HasWindow() = 0;
    virtual void OpenFile(const QString &fileName, const QString &baseDir, bool readOnly) = 0;
    virtual void Close() = 0;
    virtual void Discard() = 0;
    virtual void Save() = 0;
    virtual bool GotoLine(int line) = 0;
    virtual bool GotoAndMarkLine(int line) = 0;
    virtual void ClearMarkedLine() = 0;
    virtual QPoint GetCaretPos() = 0; // x = column, y = line, both from 1; (-1, -1) without window
    virtual QString GetModeText() = 0;
    virtual QString GetFileName() = 0;
    virtual QString GetFilePath() = 0;
    virtual QString GetTitle() = 0;
    virtual QsciScintilla *GetEditControl() = 0;
    virtual bool IsModified() = 0;
    virtual int GetLineCount() = 0;
    virtual TTagManager *GetOwnTags() = 0;
    virtual void LockForDebugging() = 0;
    virtual void UnlockAfterDebugging() = 0;
    virtual bool IsUntitled() = 0;
    virtual bool IsTaggable() = 0;
    virtual void ApplyEditorOptions() = 0;
    virtual void TagText(int blankLine, bool markError) = 0;
    virtual void RefreshLineInfo() = 0;
    virtual void Repaint() = 0;
};

using IEditorPtr = std::shared_ptr<IEditor>;
using TDropFilesHandler = std::function<void(QObject *sender, const QStringList &files)>;

class IEditorFactory {
public:
    virtual ~IEditorFactory() = default;
    virtual bool CanCloseAll() = 0;
    virtual void CloseAll() = 0;
    virtual void DiscardAll() = 0;
    virtual bool AnyModified() = 0;
    virtual void SaveAll(bool ask) = 0;
    virtual IEditorPtr CreateEditor(QTabWidget *pages) = 0;
    virtual int GetEditorCount() = 0;
    virtual IEditorPtr GetEditor(int index) = 0;
    virtual IEditorPtr FindEditor(const QString &filePath) = 0;
    virtual void LockAllForDebugging() = 0;
    virtual void UnlockAllAfterDebugging() = 0;
    virtual void SetDropFilesHandler(TDropFilesHandler handler) = 0;
    virtual TDropFilesHandler GetDropFilesHandler() = 0;
    virtual void RemoveEditor(IEditor *editor) = 0;
};

// Bits of IDebugger::GetLineState, for painting the editor gutter.
enum TDebugLineState { dlCurrent = 1, dlBreakpoint = 2, dlExecutable = 4 };

// File name (full path) to an ascending list of line numbers without duplicates.
using TBreakpointTable = TObjectHash<QList<int>>;

class IDebugger {
public:
    virtual ~IDebugger() = default;
    virtual void ShiftBreakpoints(const QString &file, bool inserted, int firstLine, int count) = 0;
    virtual bool CanPause() = 0;
    virtual bool CanRun() = 0;
    virtual bool CanStep() = 0;
    virtual bool CanReset() = 0;
    virtual void ClearAllBreakpoints() = 0;
    virtual void ClearFileBreakpoints(const QString &file) = 0;
    virtual TBreakpointTable &GetBreakpoints() = 0;
    virtual void LoadLineInfo(const QString &file) = 0;
    virtual bool CanRunToCursor(const QString &file, int line) = 0;
    virtual int GetLineState(const QString &file, int line) = 0;
    virtual void RunToCursor(const QString &file, int line) = 0;
    virtual bool HasBreakpoints(const QString &file) = 0;
    virtual bool IsBreakpoint(const QString &file, int line) = 0;
    virtual bool IsExecutableLine(const QString &file, int line) = 0;
    virtual void ToggleBreakpoint(const QString &file, int line) = 0;
    virtual void ClearLineInfo(const QString &file) = 0;
    virtual bool GetVariableValue(const QString &text, QStringList &lines) = 0;
    virtual bool IsRunning() = 0;
    virtual bool IsIdle() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsActive() = 0;
    virtual void MainFileChanged() = 0;
    virtual void Pause() = 0;
    virtual void Run() = 0;
    virtual void StepInto() = 0;
    virtual void StepOver() = 0;
    virtual void Reset() = 0;
    virtual void RefreshLocals() = 0;
    virtual void RefreshCallStack() = 0;
};

using IDebuggerPtr = std::shared_ptr<IDebugger>;

// The seven process-wide slots, in their fixed order.
namespace AppSlots {
extern std::shared_ptr<IEditorFactory> EditorFactory;
extern IEditorPtr ActiveEditor;
extern IDebuggerPtr Debugger;
extern std::shared_ptr<IEditCommands> EditCommands;
extern std::shared_ptr<IFileCommands> FileCommands;
extern std::shared_ptr<ISearchCommands> SearchCommands;
extern IProjectCommands *ProjectCommands; // the main window; not shared

// Empties all seven, as at shutdown.
void ClearAll();
} // namespace AppSlots
