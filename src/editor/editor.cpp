// The editor document: names and titles, open, save, save as, reload, close, and the command
// interfaces answered for its window. Its tagging is in editortagging.cpp, a big text coming
// in pieces in editorarrival.cpp.
#include "editor.h"

#include "commandsmodule.h"
#include "editorfactory.h"
#include "editorarrival.h"
#include "editorform.h"
#include "editorsearch.h"
#include "searchstate.h"
#include "editortabsheet.h"

#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/mainnotify.h"
#include "common/userdialogs.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QChar Delim()
{
    return PathDelimiter();
}

QString LastComponent(const QString &name)
{
    // Everything after the last delimiter. A name with no delimiter comes back whole, because
    // lastIndexOf gives -1 and mid then starts at 0.
    return name.mid(name.lastIndexOf(Delim()) + 1);
}

// The name without the base folder when it lies inside it.
QString RelativeName(const QString &fileName, const QString &baseDir)
{
    if (baseDir.isEmpty())
        return fileName;
    const QString prefix = IncludeTrailingDelimiter(baseDir);
    // The name must be longer than the prefix, so the folder itself is never reduced to an empty
    // name. Example: base "/p" and "/p/a.php" give "a.php"; "/q/a.php" stays whole.
    if (fileName.size() > prefix.size() && SamePath(fileName.left(prefix.size()), prefix))
        return fileName.mid(prefix.size());
    return fileName;
}

qint64 FileTimeOf(const QString &path)
{
    const QFileInfo fi(path);
    // -1 stands for a missing path or a non-file, and callers treat it as no time known.
    return fi.isFile() ? fi.lastModified().toMSecsSinceEpoch() : -1;
}

// A file the owner may not write counts as read-only even for a user (root) whom the system
// would let write it, as the read-only attribute does.
bool ReadOnlyOnDisk(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && (!fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner));
}

IDebugger *Debugger()
{
    return AppSlots::Debugger.get();
}

} // namespace

TEditor::TEditor(TEditorFactory *factory, TEditorForm *window, TEditorTabSheet *page)
    : m_factory(factory), m_window(window), m_page(page)
{
    // An own tag store is made only when the factory has tagging; the destructor and Discard free
    // it the same way.
    if (factory && factory->Tagging())
        m_ownTags = factory->Tagging()->CreateTagStore();
    if (window) {
        m_highlighter = window->m_highlighter;
        WatchForShow(window);
    }
}

TEditor::~TEditor()
{
    // Background tagging is cancelled before the tag store it may be filling is freed. The
    // untitled number goes back to its allocator.
    CancelBackgroundTagging();
    if (m_ownTags && m_factory && m_factory->Tagging())
        m_factory->Tagging()->FreeTagStore(m_ownTags);
    ReleaseUntitled();
}

TFEConfig *TEditor::Config() const
{
    return m_factory ? m_factory->Config() : nullptr;
}

TProjectProp *TEditor::Project() const
{
    TProjectProp *p = m_factory ? m_factory->Project() : nullptr;
    // A project that exists but is not open counts as none, so project-only steps skip it.
    return p && p->isOpen ? p : nullptr;
}

// --- names ------------------------------------------------------------------------------------

void TEditor::RecomputePath()
{
    // m_fileName is relative to m_baseDir when one is set, so the full path joins the two.
    m_filePath = m_baseDir.isEmpty() ? m_fileName : IncludeTrailingDelimiter(m_baseDir) + m_fileName;
}

QString TEditor::GetFileName()
{
    return m_fileName;
}

QString TEditor::GetFilePath()
{
    // An untitled editor still has a distinct path built from its number. Before a number is
    // allocated this reads "untitled-1".
    if (m_filePath.isEmpty())
        return QStringLiteral("untitled") + QString::number(m_untitledNumber);
    return m_filePath;
}

QString TEditor::GetTitle()
{
    QString title;
    if (!m_fileName.isEmpty()) {
        title = LastComponent(m_fileName);
    } else {
        // The untitled number is allocated lazily, on the first title asked for. It comes from the
        // commands module when it exists, else from the factory, and ReleaseUntitled gives it back
        // to the same source.
        if (m_untitledNumber == -1) {
            m_untitledNumber = CommandsDataModule ? CommandsDataModule->AllocUntitledNumber()
                               : m_factory    ? m_factory->AllocUntitledNumber()
                                              : -1;
        }
        title = QLatin1String(EditorText::Untitled) + QString::number(m_untitledNumber);
    }
    // Example: a modified untitled editor with number 2 gets the Untitled text followed by "2",
    // with "*" in front.
    return IsModified() ? QLatin1Char('*') + title : title;
}

void TEditor::ReleaseUntitled()
{
    // -1 means no number is held. The reset makes a second call do nothing, so a number is not
    // freed twice.
    if (m_untitledNumber == -1)
        return;
    if (CommandsDataModule)
        CommandsDataModule->ReleaseUntitledNumber(m_untitledNumber);
    else if (m_factory)
        m_factory->ReleaseUntitledNumber(m_untitledNumber);
    m_untitledNumber = -1;
}

void TEditor::SetFileName(const QString &path)
{
    if (path == m_fileName)
        return;
    // Only the last component is kept and joined to the current base folder. Once named, the
    // editor no longer holds an untitled number.
    m_fileName = LastComponent(path);
    RecomputePath();
    ReleaseUntitled();
}

void TEditor::UpdateCaption()
{
    if (!m_page)
        return;
    m_page->SetCaption(GetTitle());
    m_page->SetHint(GetFileName());
}

void TEditor::ChooseHighlighter()
{
    if (!m_window || !CommandsDataModule)
        return;
    // An untitled text gets the multi highlighter; a named one gets the highlighter chosen by its
    // file name.
    m_highlighter = m_fileName.isEmpty() ? CommandsDataModule->SynMultiSyn1
                                         : CommandsDataModule->HighlighterForFile(m_fileName);
    m_window->SetHighlighter(m_highlighter);
}

void TEditor::RecomputeTaggable()
{
    TFEConfig *cfg = Config();
    bool php = false;
    // Taggable only when tagging is enabled and the suffix matches a PHP extension,
    // case-insensitively, whether or not the listed entry starts with a dot. Example: "index.PHP"
    // matches "php" and ".php"; a file with no suffix never matches.
    if (cfg && cfg->tagsEnabled) {
        const QString suffix = QFileInfo(m_filePath).suffix();
        const QString ext = QLatin1Char('.') + suffix;
        for (const QString &e : cfg->phpExtensions) {
            const QString want = e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e;
            if (!suffix.isEmpty() && ext.compare(want, Qt::CaseInsensitive) == 0)
                php = true;
        }
    }
    m_taggable = php;
}

bool TEditor::IsMainFile() const
{
    TProjectProp *p = Project();
    // Compares the stored name, which is relative when the file lies under the base folder, with
    // the project's main file.
    return p && !m_fileName.isEmpty() && m_fileName == p->mainFile;
}

// --- IEditor ----------------------------------------------------------------------------------

void TEditor::Activate()
{
    if (!m_window)
        return;
    if (m_page && m_page->Pages())
        m_page->Pages()->setCurrentWidget(m_page);
    m_window->SynEditor->setFocus();
    m_window->FormActivate();
    m_window->RefreshMarks();
}

TSaveAnswer TEditor::AskSaveChanges()
{
    // An unmodified editor answers No without asking, so callers can close it at once.
    if (!IsModified())
        return saNo;
    Activate();
    // The modified mark is stripped so the question names the file itself.
    QString name = LastComponent(GetTitle());
    if (name.startsWith(QLatin1Char('*')))
        name.remove(0, 1);
    const TMsgResult r =
        UserDialogs().MessageBox(TMsgKind::Warning, QString(),
                                 QString::fromLatin1(EditorText::AskSave).arg(name),
                                 mbYesNoCancel, mrYes);
    if (r == mrYes) {
        Save();
        // A Yes that saved nothing (a failed write, a cancelled Save As) must not let the
        // caller close the editor and lose the text: it counts as Cancel.
        return IsModified() ? saCancel : saYes;
    }
    return r == mrNo ? saNo : saCancel;
}

bool TEditor::HasWindow()
{
    return m_window != nullptr;
}

void TEditor::OpenFile(const QString &fileName, const QString &baseDir, bool readOnly)
{
    // The name and path are set before any window check, so an editor with no window still knows
    // its file.
    m_baseDir = baseDir;
    m_fileName = RelativeName(fileName, baseDir);
    RecomputePath();
    ReleaseUntitled();
    if (!m_window)
        return;
    TSynEditor *ed = m_window->SynEditor;
    // Pieces of a previous text still arriving are dropped before the control is cleared.
    DropArrival();
    if (!m_filePath.isEmpty() && QFileInfo(m_filePath).isFile()) {
        // The highlighter goes on while the control is still empty: attaching a lexer styles
        // the whole text at once, which for a large file costs more than the load itself.
        ed->ClearAllContent();
        ChooseHighlighter();
        RecomputeTaggable();
        // The disk time is taken before loading, so a change made on disk after this point counts
        // as newer.
        RememberFileTime();
        const bool readOnlyOnDisk = ReadOnlyOnDisk(m_filePath);
        LoadText(true);
        UpdateCaption();
        // Long lines also force read-only. For a text arriving in pieces, the flag is applied only
        // after the rest has come in, through readOnlyAfter.
        const bool wantReadOnly = readOnlyOnDisk || readOnly || m_longLines;
        if (m_arrival)
            m_arrival->readOnlyAfter = m_arrival->readOnlyAfter || wantReadOnly;
        else if (wantReadOnly)
            ed->setReadOnly(true);
        AnnounceLongLines();
        m_window->SynEditorStatusChange(TEditorForm::scAll);
        needsTagging = true;
        TagFromDisk(true);
    } else {
        // A path that is not an existing file opens as an empty UTF-8 text that keeps its name.
        ed->ClearAllContent();
        m_encoding = TTextEncoding::Utf8;
        UpdateCaption();
        ChooseHighlighter();
    }
    // The depth counter marks an opening as under way while pending events run.
    ++EditorOpeningDepth();
    QCoreApplication::processEvents();
    --EditorOpeningDepth();
    // The rest of a large text comes after what the opening itself lets run.
    if (m_arrival)
        ScheduleArrival();
}

void TEditor::Close()
{
    // Cancel keeps the editor open; Yes (once it has saved) and No both discard it.
    if (AskSaveChanges() != saCancel)
        Discard();
}

void TEditor::Discard()
{
    const TEditorPtr self = shared_from_this(); // the factory lets go of us below
    CancelBackgroundTagging();
    // Only named files enter the recent list, and they enter it with their full path.
    if (!m_fileName.isEmpty() && CommandsDataModule)
        CommandsDataModule->AddRecentFile(m_filePath);
    ReleaseUntitled();
    if (m_ownTags && m_factory && m_factory->Tagging()) {
        m_factory->Tagging()->FreeTagStore(m_ownTags);
    }
    m_ownTags = nullptr;
    // The caret line is stored in the project under this file's path before the window goes.
    if (TProjectProp *p = Project(); p && m_window)
        p->SetFileLine(GetFilePath(), GetCaretPos().y());
    m_arrival.reset(); // the file on disk is untouched; the rest of its text is not needed
    TEditorTabSheet *page = m_page;
    // From here m_page is null, so UpdateCaption and Activate skip the page.
    m_page = nullptr;
    delete page; // destroys the window, which detaches and leaves the factory's list
}

void TEditor::Save()
{
    FinishArrival(); // only a whole text is ever written
    // A named, unmodified text is not written. AfterSave runs whenever a write or Save As was
    // tried, even when it wrote nothing.
    if (!IsModified() && !m_forceSaveAs)
        return;
    if (m_fileName.isEmpty() || m_forceSaveAs)
        DoSaveAs();
    else
        WriteFile();
    AfterSave();
}

void TEditor::AnnounceLongLines()
{
    if (m_longLines) {
        SendMainWindow(WM_STATUSMESSAGE, QString::fromLatin1(EditorText::LongLinesOpened)
                                             .arg(QFileInfo(m_filePath).fileName())
                                             .arg(TextFile::LongLineLimit));
    }
}

bool TEditor::WriteFile()
{
    // Returns false without writing when there is no window, when lines are long, when the file is
    // read-only on disk, or when the write throws. The last two show SaveFailed.
    if (!m_window)
        return false;
    if (m_longLines) {
        // The breaks shown are not the file's: writing them would change it.
        ShowError(QString::fromLatin1(EditorText::LongLinesNoSave).arg(m_filePath));
        return false;
    }
    TFEConfig *cfg = Config();
    // The backup is a copy: the file itself stays in place until the new text has been written
    // completely, so a failed write leaves it (and its permissions) as they were.
    if (cfg && cfg->backupsEnabled && QFileInfo(m_filePath).isFile()) {
        const QString backup = BackupFileName(m_filePath);
        // An existing backup, or a symlink under its name, is never overwritten, so the first
        // backup stays.
        if (!QFileInfo::exists(backup) && !QFileInfo(backup).isSymLink()) {
            try {
                FileIO::CopyFileAtomic(m_filePath, backup);
            } catch (const EFileError &) {
                // As when a backup exists already: none is made, and the save goes on.
            }
        }
    }
    bool ok = !ReadOnlyOnDisk(m_filePath);
    if (ok) {
        try {
            TextFile::Save(m_window->SynEditor, m_filePath, m_encoding);
            // The modified flag is cleared only after a complete write.
            m_window->SynEditor->setModified(false);
        } catch (const EFileError &) {
            ok = false;
        }
    }
    if (!ok)
        ShowError(QString::fromLatin1(EditorText::SaveFailed).arg(m_filePath));
    if (m_window)
        m_window->suppressReloadQuestion = false;
    return ok;
}

bool TEditor::DoSaveAs()
{
    if (m_longLines)
        return WriteFile(); // refuses, and says why
    // The dialog starts with the full path of a named file, and empty for an untitled one.
    QString name = m_fileName.isEmpty() ? QString() : GetFilePath();
    if (!CommandsDataModule || !CommandsDataModule->PromptSaveFileName(name, m_highlighter))
        return false;
    // The absolute path is compared with the other editors. The first other editor found with that
    // path, searching from the last, is discarded without being asked, so two editors never hold
    // the same file.
    name = QFileInfo(name).absoluteFilePath();
    if (m_factory) {
        for (int i = m_factory->GetEditorCount() - 1; i >= 0; --i) {
            IEditorPtr other = m_factory->GetEditor(i);
            if (other && other.get() != static_cast<IEditor *>(this) && other->GetFilePath() == name) {
                other->Discard();
                break;
            }
        }
    }
    // The base folder becomes the new file's folder, so the stored name is only its last
    // component.
    m_baseDir = QFileInfo(name).absolutePath();
    SetFileName(name);
    UpdateCaption();
    ChooseHighlighter();
    // A new name decides anew whether the file is PHP to be tagged.
    RecomputeTaggable();
    // Written first: the project tags a file as it joins, and a file that could not be
    // written has nothing to join with.
    if (!WriteFile())
        return false;
    // The project offers to add the file only when the file is not already listed under its
    // relative name.
    if (TProjectProp *p = Project(); p && !p->HasFile(p->RelativeName(name))) {
        if (UserDialogs().MessageBox(TMsgKind::Information, QString(),
                                     QString::fromLatin1(EditorText::AddToProject), mbYesNo, mrYes)
            == mrYes)
            p->AddFile(name, true, true);
    }
    return true;
}

void TEditor::RememberFileTime()
{
    // A file that has vanished keeps the old time, so FileChangedOnDisk stays false until the file
    // comes back newer.
    const qint64 t = FileTimeOf(m_filePath);
    if (t >= 0)
        m_fileTime = t;
}

void TEditor::AfterSave()
{
    RememberFileTime();
    IDebugger *dbg = Debugger();
    // Line info is reloaded only when the save left the text unmodified, that is, when a write
    // succeeded.
    if (dbg && m_taggable) {
        if (!IsModified()) {
            dbg->LoadLineInfo(GetFilePath());
            if (m_window)
                m_window->RefreshMarks();
        }
        if (IsMainFile())
            dbg->MainFileChanged();
    }
    // Tagging from disk, and a full project tagging when the project needs it, run only for
    // taggable files. WM_EDITORSAVE is sent in every case.
    if (m_taggable) {
        SendMainWindow(WM_SAVETAGSOPEN);
        TagFromDisk();
        TProjectProp *p = Project();
        IEditorTagging *tagging = m_factory ? m_factory->Tagging() : nullptr;
        if (m_taggable && p && tagging && tagging->ProjectNeedsFullTagging(p))
            tagging->TagProject(p);
    }
    SendMainWindow(WM_EDITORSAVE);
}


void TEditor::Reload()
{
    if (!m_window)
        return;
    TSynEditor *ed = m_window->SynEditor;
    modified = false;
    DropArrival();
    // Line notifications stay off while the control is cleared and loaded. A failed load shows its
    // error, leaves the control empty and keeps the previous encoding.
    ed->suppressLineNotifications = true;
    ed->ClearAllContent();
    try {
        m_encoding = TextFile::Load(ed, m_filePath, &m_longLines);
    } catch (const EFileError &e) {
        ShowError(e.message());
    }
    if (m_longLines)
        ed->setReadOnly(true);
    AnnounceLongLines();
    ed->suppressLineNotifications = false;
    needsTagging = true;
    TagFromDisk();
    if (Debugger() && IsMainFile())
        Debugger()->MainFileChanged();
    RememberFileTime();
    m_window->SynEditorStatusChange(TEditorForm::scAll);
}

bool TEditor::FileChangedOnDisk() const
{
    const qint64 t = FileTimeOf(m_filePath);
    // Only a strictly newer time counts. A missing file is never reported as changed.
    return t >= 0 && t > m_fileTime;
}

bool TEditor::GotoLine(int line)
{
    // The range is checked against GetLineCount, which while text is arriving counts the whole
    // text, not just what has reached the control.
    if (!m_window || line < 1 || line > GetLineCount())
        return false;
    if (m_arrival) {
        // A line not there yet is gone to once it is; one already there, at once.
        const bool there = line < m_window->SynEditor->LineCount();
        m_arrival->pendingLine = there ? 0 : line;
        if (there)
            m_window->SynEditor->GotoLineCentred(line);
        Activate();
        return true;
    }
    m_window->SynEditor->GotoLineCentred(line);
    Activate();
    return true;
}

bool TEditor::GotoAndMarkLine(int line)
{
    if (!GotoLine(line))
        return false;
    m_markedLine = line;
    m_window->RefreshMarks();
    return true;
}

void TEditor::ClearMarkedLine()
{
    m_markedLine = -1;
    if (m_window)
        m_window->RefreshMarks();
}

QPoint TEditor::GetCaretPos()
{
    // A pending line counts as the caret (column 1), so Discard stores the line that was asked
    // for.
    if (m_window && m_arrival && m_arrival->pendingLine > 0)
        return QPoint(1, m_arrival->pendingLine);
    return m_window ? m_window->SynEditor->CaretXY() : QPoint(-1, -1);
}

QString TEditor::GetModeText()
{
    if (!m_window)
        return {};
    if (m_longLines)
        return QString::fromLatin1(EditorText::LongLines);
    if (m_window->SynEditor->isReadOnly())
        return QString::fromLatin1(EditorText::ReadOnly);
    return QString::fromLatin1(m_window->SynEditor->overwriteMode() ? EditorText::Overwrite
                                                                     : EditorText::Insert);
}

QsciScintilla *TEditor::GetEditControl()
{
    return m_window ? m_window->SynEditor : nullptr;
}

bool TEditor::IsModified()
{
    return m_window && m_window->SynEditor->isModified();
}

int TEditor::GetLineCount()
{
    if (!m_window)
        return 0;
    if (m_arrival)
        return m_arrival->text.lineCount;
    // Lines as the user counts them: no line in an empty text, and a final line break ends
    // the last line rather than starting another.
    TSynEditor *ed = m_window->SynEditor;
    const long length = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0)
        return 0;
    // Example: "a\nb\n" has a control line count of 3 and gives 2; "a\nb" gives 2 as well; an
    // empty text gives 0.
    const int count = ed->LineCount();
    const int ch = int(ed->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, length - 1));
    return (ch == '\n' || ch == '\r') ? count - 1 : count;
}

TTagManager *TEditor::GetOwnTags()
{
    return m_ownTags;
}

void TEditor::LockForDebugging()
{
    if (!m_window)
        return;
    // A text still arriving is read-only for now; what counts is its state once it is in.
    m_savedReadOnly = m_arrival ? m_arrival->readOnlyAfter : m_window->SynEditor->isReadOnly();
    m_debugLocked = true;
    m_window->SynEditor->setReadOnly(true);
    m_window->SynEditorStatusChange(TEditorForm::scAll);
}

void TEditor::UnlockAfterDebugging()
{
    if (!m_window)
        return;
    m_debugLocked = false;
    if (m_arrival)
        m_arrival->readOnlyAfter = m_savedReadOnly;
    else
        m_window->SynEditor->setReadOnly(m_savedReadOnly);
    m_window->SynEditorStatusChange(TEditorForm::scAll);
    // Unlocking also ends any variable inspection: its name, its timer and its hint.
    m_window->inspectedName.clear();
    m_window->varInspectTimer->stop();
    m_window->CloseInspectionHint();
}

bool TEditor::IsUntitled()
{
    return m_untitledNumber != -1;
}

bool TEditor::IsTaggable()
{
    return m_taggable;
}

void TEditor::ApplyEditorOptions()
{
    if (m_window && Config())
        m_window->ApplyOptions(Config()->editorOptions);
}

void TEditor::RefreshLineInfo()
{
    IDebugger *dbg = Debugger();
    if (!dbg || !m_taggable || IsModified())
        return;
    dbg->LoadLineInfo(GetFilePath());
    if (m_window)
        m_window->RefreshMarks();
    if (IsMainFile())
        dbg->MainFileChanged();
}

void TEditor::Repaint()
{
    if (!m_window)
        return;
    m_window->RefreshMarks();
    m_window->update();
}

// --- IFileCommands ----------------------------------------------------------------------------

bool TEditor::CanClose() { return HasWindow(); }
// An untitled text can always be saved, even unmodified, because Save then goes to Save As. A
// long-lines text never can.
bool TEditor::CanSave() { return !m_longLines && (IsModified() || m_fileName.isEmpty()); }
bool TEditor::CanSaveAs() { return HasWindow() && !m_longLines; }

void TEditor::SaveAs()
{
    // The flag makes Save go through DoSaveAs even for a named, unmodified text. It is reset
    // afterwards so later plain saves behave as usual.
    m_forceSaveAs = true;
    Save();
    m_forceSaveAs = false;
}

// --- IEditCommands ----------------------------------------------------------------------------

bool TEditor::CanCopy() { return hasSelection; }
bool TEditor::CanCut() { return hasSelection && !readOnly; }
bool TEditor::CanDelete() { return hasSelection && !readOnly; }
bool TEditor::CanPaste() { return m_window && m_window->SynEditor->SendScintilla(QsciScintillaBase::SCI_CANPASTE); }
bool TEditor::CanRedo() { return m_window && m_window->SynEditor->isRedoAvailable(); }
bool TEditor::CanSelectAll() { return HasWindow(); }
bool TEditor::CanUndo() { return m_window && m_window->SynEditor->isUndoAvailable(); }

void TEditor::Copy() { if (m_window) m_window->SynEditor->copy(); }
void TEditor::Cut() { if (m_window) m_window->SynEditor->cut(); }
void TEditor::Paste() { if (m_window) m_window->SynEditor->paste(); }
void TEditor::Redo() { if (m_window) m_window->SynEditor->redo(); }
void TEditor::Undo() { if (m_window) m_window->SynEditor->undo(); }
void TEditor::SelectAll() { if (m_window) m_window->SynEditor->selectAll(true); }

void TEditor::Delete()
{
    // Delete checks the control's own read-only state before removing the selection.
    if (m_window && !m_window->SynEditor->isReadOnly())
        m_window->SynEditor->removeSelectedText();
}

// --- ISearchCommands --------------------------------------------------------------------------

bool TEditor::CanFind() { return m_window && !empty; }
// Find Next and Find Prev need a search text already remembered in SearchState.
bool TEditor::CanFindNext() { return CanFind() && !SearchState().searchText.isEmpty(); }
bool TEditor::CanFindPrev() { return CanFindNext(); }
bool TEditor::CanReplace() { return m_window && !readOnly && !empty; }

void TEditor::Find()
{
    // The whole text must be in before searching, or matches in lines not yet arrived would be
    // missed.
    FinishArrival();
    if (m_window)
        EditorSearch::ShowDialog(m_window, false);
}

void TEditor::Replace()
{
    FinishArrival();
    if (m_window)
        EditorSearch::ShowDialog(m_window, true);
}

void TEditor::FindNext()
{
    FinishArrival();
    if (m_window)
        EditorSearch::SearchReplace(m_window, false, false);
}

void TEditor::FindPrev()
{
    FinishArrival();
    if (m_window)
        EditorSearch::SearchReplace(m_window, false, true);
}
