// TEditor, the document of one open file: its name, base folder and untitled number, its state
// flags and private tag store, and the file operations (open, save, save as, reload, close)
// with their questions. It answers the IEditor interface and the file, edit and search
// commands for the window that shows it (TEditorForm).
#pragma once

#include "common/editappintfs.h"
#include "feutils/feutils.h"
#include "textfile.h"

#include <QPointer>
#include <QString>
#include <memory>

class TEditorFactory;
class TEditorForm;
class TEditorTabSheet;
class TFEConfig;
class TProjectProp;
class THighlighter;
class QTemporaryDir;
class ITagFileJob;

// The user-visible texts of the editor documents and windows.
namespace EditorText {
inline constexpr const char *Untitled = "Untitled";
inline constexpr const char *ReadOnly = "Read Only";
inline constexpr const char *LongLines = "Long Lines";
inline constexpr const char *LongLinesOpened =
    "%1: lines over %2 characters are shown split, read-only";
inline constexpr const char *LongLinesNoSave =
    "%1 has lines too long to edit here; they are shown split and cannot be saved from this "
    "editor.";
inline constexpr const char *Insert = "Insert";
inline constexpr const char *Overwrite = "Overwrite";
inline constexpr const char *AskSave =
    "File \"%1\" has been modified.\r\n\r\nDo you want to save your changes?";
inline constexpr const char *SaveFailed = "Unable to save file %1";
inline constexpr const char *AddToProject = "Add this file to the current project?";
inline constexpr const char *AskReload = "The file has changed on disk. Do you want to reload?";
inline constexpr const char *AskReloadModified =
    "The file has changed on disk. Do you want to reload?\r\n\r\nYour changes in this editor "
    "will be lost.";
inline constexpr const char *OpenFailed = "Unable to open file %1";
inline constexpr const char *ResetDebugger =
    "You must stop the debugger before editing. Reset this debug session?";
} // namespace EditorText

class TEditor : public IEditor,
                public IFileCommands,
                public IEditCommands,
                public ISearchCommands,
                public std::enable_shared_from_this<TEditor> {
public:
    TEditor(TEditorFactory *factory, TEditorForm *window, TEditorTabSheet *page);
    ~TEditor() override;
    TEditor(const TEditor &) = delete;
    TEditor &operator=(const TEditor &) = delete;

    // IEditor
    void Activate() override;
    TSaveAnswer AskSaveChanges() override;
    bool HasWindow() override;
    void OpenFile(const QString &fileName, const QString &baseDir, bool readOnly) override;
    void Close() override;
    void Discard() override;
    void Save() override;
    bool GotoLine(int line) override;
    bool GotoAndMarkLine(int line) override;
    void ClearMarkedLine() override;
    QPoint GetCaretPos() override;
    QString GetModeText() override;
    QString GetFileName() override;
    QString GetFilePath() override;
    QString GetTitle() override;
    QsciScintilla *GetEditControl() override;
    bool IsModified() override;
    int GetLineCount() override;
    TTagManager *GetOwnTags() override;
    void LockForDebugging() override;
    void UnlockAfterDebugging() override;
    bool IsUntitled() override;
    bool IsTaggable() override;
    void ApplyEditorOptions() override;
    void TagText(int blankLine, bool markError) override;
    void RefreshLineInfo() override;
    void Repaint() override;

    // IFileCommands (Close and Save as above)
    bool CanClose() override;
    bool CanSave() override;
    bool CanSaveAs() override;
    void SaveAs() override;

    // IEditCommands
    bool CanCopy() override;
    bool CanCut() override;
    bool CanDelete() override;
    bool CanPaste() override;
    bool CanRedo() override;
    bool CanSelectAll() override;
    bool CanUndo() override;
    void Copy() override;
    void Cut() override;
    void Delete() override;
    void Paste() override;
    void Redo() override;
    void SelectAll() override;
    void Undo() override;

    // ISearchCommands
    bool CanFind() override;
    bool CanFindNext() override;
    bool CanFindPrev() override;
    bool CanReplace() override;
    void Find() override;
    void FindNext() override;
    void FindPrev() override;
    void Replace() override;

    // Used by the window and the factory.
    TEditorForm *Window() const { return m_window; }
    TEditorTabSheet *Page() const { return m_page; }
    void DetachWindow() { m_window = nullptr; }
    void DetachFactory() { m_factory = nullptr; }
    int MarkedLine() const { return m_markedLine; }
    void SetMarkedLine(int line) { m_markedLine = line; }
    TTextEncoding Encoding() const { return m_encoding; }
    // The file exists and was modified on disk after it was last read or written here.
    bool FileChangedOnDisk() const;
    void Reload();
    void UpdateCaption();
    THighlighter *Highlighter() const { return m_highlighter; }
    // A large file's text is still coming into the control, a few pieces per pass of the event
    // loop; meanwhile the text is read-only and unmodified, the line count is the file's and a
    // line asked for is where the caret goes once it is there.
    bool TextArriving() const { return m_arrival != nullptr; }
    // Gives the control the rest of the text now (before anything that needs all of it).
    void FinishArrival();
    // For the queue of background tagging runs: waiting for one, shown, and its turn (false
    // when it ran nothing in the background).
    bool WaitsForTagging() const { return m_tagWaiting; }
    bool IsShown() const;
    bool StartQueuedTagging();

    // State flags the window keeps in step with its control.
    bool hasSelection = false;
    bool empty = false;
    bool readOnly = false;
    bool modified = false;
    bool needsTagging = false;

private:
    TFEConfig *Config() const;
    TProjectProp *Project() const; // the project when one is open, else null
    void SetFileName(const QString &path); // after Save As
    void ReleaseUntitled();
    void RecomputePath();
    void ChooseHighlighter();
    void RecomputeTaggable();
    bool DoSaveAs();
    bool WriteFile();
    void AfterSave();
    // onOpen: the project's current tags of the file serve, else the tool runs in the
    // background; otherwise it runs now.
    void TagFromDisk(bool onOpen = false);
    void CancelBackgroundTagging();
    // Lets the background queue know when the window comes on screen.
    static void WatchForShow(QObject *window);
    void BackgroundTaggingEnded();
    void RememberTaggedFile();
    void ReportTagError(TErrorTable &errors, bool gotoLine);
    void RememberFileTime();
    void AnnounceLongLines();
    bool IsMainFile() const;
    void LoadText(bool inPieces);
    void ScheduleArrival();
    void ArrivalStep();
    void EndArrival();
    void DropArrival(); // the rest is not wanted: the control's read-only state as it would be
    void WatchIdleStyling();
    bool WriteTagCopy(const QByteArray &text, QString &path);

    QPointer<TEditorFactory> m_factory;
    TEditorForm *m_window;
    TEditorTabSheet *m_page;
    int m_markedLine = -1;
    QString m_fileName;
    QString m_filePath;
    QString m_baseDir;
    bool m_taggable = true;
    int m_untitledNumber = -1;
    bool m_forceSaveAs = false;
    bool m_savedReadOnly = false;
    bool m_longLines = false; // the text shown has breaks the file does not have
    TTagManager *m_ownTags = nullptr;
    // What the last successful re-tag of the edited text read (its digest), so that the same
    // text again needs no run of the tags tool: the own store still holds its tags.
    QByteArray m_lastTaggedText;
    bool m_tagging = false;
    std::unique_ptr<QTemporaryDir> m_tagCopyDir; // where the text is copied for tagging
    std::unique_ptr<ITagFileJob> m_tagJob; // the background run, while it goes on
    bool m_tagJobDone = false;
    bool m_tagWaiting = false; // for its turn in the background
    QPoint m_tagCaret; // where the caret was when the background run was asked for
    qint64 m_taggedSize = -1, m_taggedTime = -1; // the file as the last run from disk read it
    qint64 m_fileTime = -1; // milliseconds since the epoch
    TTextEncoding m_encoding = TTextEncoding::Utf8;
    THighlighter *m_highlighter = nullptr;
    struct TArrival;
    std::unique_ptr<TArrival> m_arrival; // while the text comes in pieces
    bool m_debugLocked = false;
};

using TEditorPtr = std::shared_ptr<TEditor>;
