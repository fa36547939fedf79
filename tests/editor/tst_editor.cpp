// Editor documents, windows and the factory on real files and real QScintilla controls, with
// scripted dialogs, a recording main window and a small recording debugger.
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"
#include "editor/editortabsheet.h"
#include "editor/textfile.h"

#include "recordingdispatch.h"
#include "scripteddialogs.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "testroot.h"
#include "writefaults.h"
#include "tags/tagmanager.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QtTest>

// Keeps breakpoints per file and shifts them as the debug session does; records the calls.
class TRecordingDebugger : public IDebugger {
public:
    // Holds only the non-breakpoint bits; GetLineState ORs in dlBreakpoint from the breakpoints
    // list, so a test that wants a breakpoint on a line puts it there and not here.
    QMap<int, int> states; // line -> extra state bits (current, executable)
    // Line numbers counted from 1, as the editor reports them. Order is kept as given:
    // ShiftBreakpoints preserves it and ToggleBreakpoint appends, which is why tests compare the
    // list exactly, e.g. {5, 8}.
    QList<int> breakpoints;
    // Every call the editor makes that matters to a test leaves one string here, e.g. "shift ins 2
    // 2" or "toggle a.php 2"; tests match these texts exactly, so their format must not change.
    QStringList calls;
    // IsIdle, IsActive and IsRunning all derive from this flag; setting it false makes the editor
    // treat the debugger as in a session, as the lock test needs.
    bool idle = true;

    // Mirrors what a debug session does to its breakpoints when lines are added or removed. With
    // breakpoints {3, 6}, inserting 2 lines at 2 gives {5, 8}; deleting 1 line at 3 drops 3 and
    // gives {5}.
    void ShiftBreakpoints(const QString &, bool inserted, int first, int count) override
    {
        calls << QStringLiteral("shift %1 %2 %3").arg(inserted ? "ins" : "del").arg(first).arg(count);
        QList<int> kept;
        for (int bp : breakpoints) {
            // A deletion removes breakpoints on the deleted lines, those in [first, first +
            // count); an insertion removes none.
            if (!inserted && bp >= first && bp < first + count)
                continue;
            kept << (bp >= first ? (inserted ? bp + count : bp - count) : bp);
        }
        breakpoints = kept;
    }
    int GetLineState(const QString &, int line) override
    {
        // The result is the stored bits plus dlBreakpoint when the line holds a breakpoint. For
        // example, states[2] = dlCurrent with breakpoint 2 yields dlCurrent | dlBreakpoint.
        return states.value(line) | (breakpoints.contains(line) ? dlBreakpoint : 0);
    }
    void ToggleBreakpoint(const QString &file, int line) override
    {
        calls << QStringLiteral("toggle %1 %2").arg(QFileInfo(file).fileName()).arg(line);
        // removeOne returns false when the line had no breakpoint, and only then is one added, so
        // two toggles on a line leave the list as it was.
        if (!breakpoints.removeOne(line))
            breakpoints << line;
    }
    void ClearLineInfo(const QString &) override
    {
        calls << QStringLiteral("clearinfo");
        // Only the executable bit is cleared; a current-line bit set by a test survives.
        for (auto it = states.begin(); it != states.end(); ++it)
            it.value() &= ~dlExecutable;
    }
    void LoadLineInfo(const QString &) override { calls << QStringLiteral("loadinfo"); }
    void Reset() override { calls << QStringLiteral("reset"); }
    bool IsIdle() override { return idle; }
    bool IsActive() override { return !idle; }
    void MainFileChanged() override { calls << QStringLiteral("mainfile"); }
    bool CanPause() override { return false; }
    bool CanRun() override { return false; }
    bool CanStep() override { return false; }
    bool CanReset() override { return false; }
    void ClearAllBreakpoints() override {}
    void ClearFileBreakpoints(const QString &) override {}
    // Returns the member table, which nothing else here fills; the breakpoints list is what the
    // other methods read.
    TBreakpointTable &GetBreakpoints() override { return m_table; }
    bool CanRunToCursor(const QString &, int) override { return false; }
    void RunToCursor(const QString &, int) override {}
    // The file argument is ignored: any breakpoint at all counts for every file.
    bool HasBreakpoints(const QString &) override { return !breakpoints.isEmpty(); }
    bool IsBreakpoint(const QString &, int line) override { return breakpoints.contains(line); }
    bool IsExecutableLine(const QString &, int line) override { return states.value(line) & dlExecutable; }
    bool GetVariableValue(const QString &, QStringList &) override { return false; }
    bool IsRunning() override { return !idle; }
    bool IsPaused() override { return false; }
    void Pause() override {}
    void Run() override {}
    void StepInto() override {}
    void StepOver() override {}
    void RefreshLocals() override {}
    void RefreshCallStack() override {}

private:
    // Exists only so that GetBreakpoints has an object to return a reference to.
    TBreakpointTable m_table;
};

// Tags nothing; records what each run was given and what the file held at that moment.
class TRecordingTagging : public IEditorTagging {
public:
    // What one TagFile call saw: the file it was told to read, the name to report tags under, and
    // that file's bytes at the time of the call.
    struct Run {
        QString fileName, reportAs;
        QByteArray text; // the file's bytes when the run began
    };
    // One entry per TagFile call, in call order; tests clear it to count only the runs that
    // follow.
    QList<Run> runs;
    // The store is created here and handed to the editor, which later returns it through
    // FreeTagStore to be deleted.
    TTagManager *CreateTagStore() override { return new TTagManager; }
    void FreeTagStore(TTagManager *store) override { delete store; }
    void ClearTagStore(TTagManager *store) override { store->Clear(); }
    // Reads the file inside the call, so a test can check what lay on disk when tagging began. The
    // file may be deleted after this returns. Returns false and adds no tags.
    bool TagFile(TTagManager *, const QString &fileName, const QString &reportAs, bool, bool,
                 TErrorTable &) override
    {
        runs.append({fileName, reportAs, ReadAll(fileName)});
        return false;
    }
    void ReplaceFileTags(TProjectProp *, const QString &, TTagManager *) override {}
    bool ProjectNeedsFullTagging(TProjectProp *) override { return false; }
    void TagProject(TProjectProp *) override {}
};

// Takes the project's tags for the files named current, and runs the tool in the background
// for the others: each run waits until the test ends it.
class TBackgroundTagging : public TRecordingTagging {
public:
    // Stands for one background run. The editor holds it through the unique_ptr returned by
    // StartTagFile.
    struct Job : ITagFileJob {
        TBackgroundTagging *owner = nullptr;
        QString file;
        // Parses one tag named fromRun, reported under reportAs, into the editor's store. That
        // name is how tests tell a finished run's tags from copied ones.
        bool Finish(TTagManager *store, const QString &reportAs, TErrorTable &) override
        {
            QStringList lines{QStringLiteral("fromRun\t%1\t1;\"\tf").arg(reportAs)};
            store->ParseTags(lines, QString(), QString());
            return false;
        }
        // Destroying the job records its file, so a test can see that closing or saving an editor
        // ended the run it had claimed.
        ~Job() override { owner->ended << file; }
    };
    // Full paths whose project tags count as up to date; CopyCurrentTags serves only these.
    QSet<QString> current;
    QStringList started, ended, replaced, stamped;
    // One callback per StartTagFile, by start order. finish[i]() is how a test says run i is done;
    // until then the run stays open.
    QList<std::function<void()>> finish; // per started run, in order
    // For a file in current, puts a single tag named copied into the store and reports Clean. Any
    // other file gets None, which leaves it to a background run.
    TTagCopy CopyCurrentTags(TProjectProp *, const QString &file, bool, TTagManager *store,
                             TErrorTable &) override
    {
        if (!current.contains(file))
            return TTagCopy::None;
        QStringList lines{QStringLiteral("copied\t%1\t1;\"\tf").arg(file)};
        store->ParseTags(lines, QString(), QString());
        return TTagCopy::Clean;
    }
    void ReplaceFileTags(TProjectProp *, const QString &file, TTagManager *) override
    {
        replaced << QFileInfo(file).fileName();
    }
    // Entries read "name size", e.g. "b.php 6" for a file holding the six bytes "<?php\n".
    void StampFileTags(TProjectProp *, const QString &file, qint64 size, qint64) override
    {
        stamped << QStringLiteral("%1 %2").arg(QFileInfo(file).fileName()).arg(size);
    }
    bool TagsInBackground() const override { return true; }
    // Starts nothing. It records the file name in started and keeps the callback in finish at the
    // same index, so a test controls exactly when each run finishes.
    std::unique_ptr<ITagFileJob> StartTagFile(const QString &file, bool,
                                              std::function<void()> finished) override
    {
        auto job = std::make_unique<Job>();
        job->owner = this;
        job->file = QFileInfo(file).fileName();
        started << job->file;
        finish << finished;
        return job;
    }
};

// Each test builds real editors on files in a fresh temporary folder. Dialog answers come from a
// queue in TScriptedDialogs, so an answer must be queued before the action that asks.
class TstEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void untitledNumbering();
    void relativeNameTitleAndHint();
    void failedSaveKeepsFileAndModifiedState_data();
    void failedSaveKeepsFileAndModifiedState();
    void readOnlyFileOpensReadOnly();
    void veryLongLinesOpenSplitAndReadOnly_data();
    void veryLongLinesOpenSplitAndReadOnly();
    void backupKeepsTextBeforeFirstSave();
    void reloadQuestion();
    void declinedReloadAsksAgainAfterSave();
    void saveQuestionsOnClose_data();
    void saveQuestionsOnClose();
    void yesThatSavesNothingKeepsTheEditor_data();
    void yesThatSavesNothingKeepsTheEditor();
    void savedAsFileJoinsTheProjectOnceWritten();
    void taggingCopiesStayOutOfTheUsersFolder_data();
    void taggingCopiesStayOutOfTheUsersFolder();
    void openedFilesTakeCurrentTagsOrWaitForTheirTurn();
    void saveAllStopsAtFirstCancel();
    void saveAsUntitledCancelled();
    void saveAsOntoOpenEditorDiscardsIt();
    void findEditorIsExact();
    void closingLastEditorHidesPages();
    void gotoLine();
    void bigFileArrivesInPieces_data();
    void bigFileArrivesInPieces();
    void closingOrSavingWhileTextArrives_data();
    void closingOrSavingWhileTextArrives();
    void errorLineMarking();
    void breakpointsFollowEdits_data();
    void breakpointsFollowEdits();
    void gutterGlyphsAndColours_data();
    void gutterGlyphsAndColours();
    void gutterClickTogglesBreakpoint();
    void lockForDebuggingAndEditGuard();
    void slotsFollowActivation();

private:
    QString FilePath(const QString &name) const { return m_dir->filePath(name); }
    // The static cast relies on every editor the factory creates being a TEditor.
    TEditor *Doc(const IEditorPtr &e) { return static_cast<TEditor *>(e.get()); }
    TEditorForm *Form(const IEditorPtr &e) { return Doc(e)->Window(); }
    // Opens a file; a large one's text has all arrived when waitForText is set.
    IEditorPtr Open(const QString &path, const QString &base = QString(), bool waitForText = true)
    {
        IEditorPtr e = m_factory->CreateEditor(m_pages);
        e->OpenFile(path, base, false);
        // qWaitFor gives up after its default of five seconds. Here that only logs a warning; the
        // test's own checks then fail on the partial text.
        if (waitForText && !QTest::qWaitFor([&] { return !Doc(e)->TextArriving(); }))
            qWarning("the text of %s was still arriving", qPrintable(path));
        return e;
    }
    void Type(const IEditorPtr &e, const QString &text)
    {
        // QsciScintilla::insert puts text at the caret without moving it, so successive calls
        // stack in front: "x" then "y" on "old\n" gives "yxold\n".
        Form(e)->SynEditor->insert(text);
        // Tests that check the modified state, the title star or a reload question read the result
        // only after this pass.
        QCoreApplication::processEvents(); // the change handler runs after the control's change
    }
    // Writes new bytes and dates the file some seconds ahead. The editor then sees it as newer
    // than the copy it opened, even when everything runs within one second.
    static void TouchLater(const QString &path, const QByteArray &bytes, int seconds)
    {
        WriteAll(path, bytes);
        QFile f(path);
        // On failure QVERIFY returns only from this helper; the calling test goes on.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                              QFileDevice::FileModificationTime));
    }

    TTestRoot *m_root = nullptr;
    QTemporaryDir *m_dir = nullptr;
    TScriptedDialogs *m_dialogs = nullptr;
    TRecordingDispatch *m_dispatch = nullptr;
    TCommandsDataModule *m_module = nullptr;
    TFEConfig *m_config = nullptr;
    std::shared_ptr<TEditorFactory> m_factory;
    QTabWidget *m_pages = nullptr;
    // Kept here, and also handed to AppSlots::Debugger, so the object stays alive for as long as
    // the editor may call it. cleanup clears the slots first and resets this afterwards.
    std::shared_ptr<TRecordingDebugger> m_debugger;
};

// Runs before each test function, so every test gets a new folder, dialog queue, factory and tab
// widget. Backups are off unless a test turns them on, so no "~" file appears by default.
void TstEditor::init()
{
    m_root = new TTestRoot;
    m_dir = new QTemporaryDir;
    m_dialogs = new TScriptedDialogs;
    m_dispatch = new TRecordingDispatch;
    m_module = new TCommandsDataModule;
    m_config = new TFEConfig;
    m_config->backupsEnabled = false;
    m_factory = TEditorFactory::Install();
    m_factory->SetConfig(m_config);
    m_pages = new QTabWidget;
    m_pages->resize(600, 400);
    // The tab widget is shown so that closingLastEditorHidesPages can see it hidden again.
    m_pages->show();
}

void TstEditor::cleanup()
{
    // Editors are discarded while the tab widget, config and debugger they were given still exist;
    // only after that are those deleted.
    m_factory->DiscardAll();
    AppSlots::ClearAll();
    m_debugger.reset();
    delete m_pages;
    m_factory.reset();
    delete m_config;
    delete m_module;
    delete m_dispatch;
    delete m_dialogs;
    delete m_dir;
    delete m_root;
}

// An untitled editor takes the lowest free number. Once Untitled1 is discarded, the next one is
// Untitled1 again, not Untitled3. The path form is lower case, and an edit puts a star before the
// title and the tab caption.
void TstEditor::untitledNumbering()
{
    IEditorPtr a = Open(QString());
    IEditorPtr b = Open(QString());
    QCOMPARE(a->GetTitle(), QStringLiteral("Untitled1"));
    QCOMPARE(b->GetTitle(), QStringLiteral("Untitled2"));
    QCOMPARE(a->GetFilePath(), QStringLiteral("untitled1"));
    QCOMPARE(Doc(b)->Page()->Caption(), QStringLiteral("Untitled2"));
    QVERIFY(a->IsUntitled());
    a->Discard();
    QCOMPARE(m_factory->GetEditorCount(), 1);
    IEditorPtr c = Open(QString());
    QCOMPARE(c->GetTitle(), QStringLiteral("Untitled1"));
    Type(c, QStringLiteral("x"));
    QCOMPARE(c->GetTitle(), QStringLiteral("*Untitled1"));
    QCOMPARE(Doc(c)->Page()->Caption(), QStringLiteral("*Untitled1"));
}

void TstEditor::relativeNameTitleAndHint()
{
    // A file one folder below the base, so the name relative to the base ("src/a.php") differs
    // from the title ("a.php").
    QDir(m_dir->path()).mkpath(QStringLiteral("src"));
    WriteAll(FilePath(QStringLiteral("src/a.php")), "<?php\n");
    IEditorPtr e = Open(FilePath(QStringLiteral("src/a.php")), m_dir->path());
    QCOMPARE(e->GetFileName(), QStringLiteral("src/a.php"));
    QCOMPARE(e->GetTitle(), QStringLiteral("a.php"));
    QCOMPARE(Doc(e)->Page()->Hint(), QStringLiteral("src/a.php"));
    QCOMPARE(e->GetFilePath(), FilePath(QStringLiteral("src/a.php")));
    QVERIFY(!e->IsUntitled());
    QCOMPARE(m_pages->tabText(m_pages->indexOf(Doc(e)->Page())), QStringLiteral("a.php"));
    // Outside the base folder the name stays whole.
    IEditorPtr f = Open(QStringLiteral("/elsewhere/b.php"), m_dir->path());
    QCOMPARE(f->GetFileName(), QStringLiteral("/elsewhere/b.php"));
}

void TstEditor::failedSaveKeepsFileAndModifiedState_data()
{
    // where selects the kind of write failure; backups adds a backup file to the save, which must
    // fail just as cleanly.
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("backups");
    QTest::newRow("missing folder") << QStringLiteral("missing") << false;
    QTest::newRow("read-only file, saved as") << QStringLiteral("readonly") << false;
    // The kernel refuses to let any file grow: a full disk as the writer meets it.
    QTest::newRow("no room") << QStringLiteral("limit") << false;
    QTest::newRow("no room, with backups") << QStringLiteral("limit") << true;
    QTest::newRow("full tmpfs") << QStringLiteral("tmpfs") << false;
    QTest::newRow("full tmpfs, with backups") << QStringLiteral("tmpfs") << true;
}

// The size-limit and tmpfs rows save over an existing file and compare the whole folder listing.
// The other two rows fail on a missing folder or on a read-only target picked in Save As.
void TstEditor::failedSaveKeepsFileAndModifiedState()
{
    QFETCH(QString, where);
    QFETCH(bool, backups);
    m_config->backupsEnabled = backups;
    IEditorPtr e;
    QString target;
    if (where == QLatin1String("limit") || where == QLatin1String("tmpfs")) {
        // Declared outside the inner block so that the small disk stays mounted until every check
        // in this branch is done.
        std::unique_ptr<TSmallDisk> disk;
        target = FilePath(QStringLiteral("full.php"));
        if (where == QLatin1String("tmpfs")) {
            disk = std::make_unique<TSmallDisk>();
            if (!disk->IsMounted())
                QSKIP(qPrintable(QStringLiteral("no tmpfs could be mounted: ") + disk->Why()));
            target = disk->File(QStringLiteral("full.php"));
        }
        // The content that must survive the failed save byte for byte.
        const QByteArray old = "<?php\necho 'the 48 bytes the user saved before';\n";
        WriteAll(target, old);
        e = Open(target);
        Type(e, QStringLiteral("<?php keep me"));
        // Lists every file, hidden ones too, beside the target except one named filler. A stray
        // backup or temporary copy from the save would show up as a difference.
        const auto files = [&] {
            QStringList names = QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden);
            names.removeAll(QStringLiteral("filler"));
            return names;
        };
        // Taken after opening and typing, so the only differences left are files written by Save.
        const QStringList before = files();
        {
            // The limit, or the full disk, lasts only for the Save inside this block; the reads
            // and listings afterwards run without it.
            std::unique_ptr<TFileSizeLimit> cap;
            if (disk)
                QVERIFY(disk->Fill());
            else
                cap = std::make_unique<TFileSizeLimit>(0);
            e->Save();
        }
        QCOMPARE(ReadAll(target), old);
        // No half-written backup and no temporary file are left behind.
        QCOMPARE(files(), before);
        // The error box must name the full target path.
        QVERIFY(m_dialogs->Texts().contains(QStringLiteral("Unable to save file %1").arg(target)));
        QVERIFY(e->IsModified());
        QVERIFY(Form(e)->SynEditor->text().startsWith(QStringLiteral("<?php keep me")));
        e->Discard();
        return;
    }
    if (where == QLatin1String("missing")) {
        // The folder gone is never created, so the write fails where the folder is missing.
        target = FilePath(QStringLiteral("gone/a.php"));
        e = Open(target);
        Type(e, QStringLiteral("<?php keep me"));
        e->Save();
    } else {
        target = FilePath(QStringLiteral("ro.php"));
        WriteAll(target, "original");
        // Read permission only: the Save As below picks this file and its write must be refused.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        e = Open(QString());
        Type(e, QStringLiteral("<?php keep me"));
        // The queued file is the answer to the Save As dialog that an untitled editor opens on
        // Save.
        m_dialogs->QueueFiles({target});
        e->Save();
        QCOMPARE(ReadAll(target), QByteArray("original"));
    }
    QVERIFY(m_dialogs->Texts().contains(QStringLiteral("Unable to save file %1").arg(target)));
    QVERIFY(e->IsModified());
    QCOMPARE(Form(e)->SynEditor->text(), QStringLiteral("<?php keep me"));
    // After a failed save the editor keeps its window as well as its text and modified state.
    QVERIFY(e->HasWindow());
}

void TstEditor::readOnlyFileOpensReadOnly()
{
    const QString path = FilePath(QStringLiteral("ro.php"));
    WriteAll(path, "<?php\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    IEditorPtr e = Open(path);
    QCOMPARE(e->GetModeText(), QStringLiteral("Read Only"));
    // keyClicks sends real key events, so the edit goes through the same guard a user's typing
    // would; the text must stay unmodified.
    QTest::keyClicks(Form(e)->SynEditor, QStringLiteral("abc"));
    QCoreApplication::processEvents();
    QVERIFY(!e->IsModified());
    QVERIFY(!Doc(e)->CanSave());
}

// A file of one enormous line opens at once: shown in pieces the control can lay out, never
// saved from there, and the status bar says why.
void TstEditor::veryLongLinesOpenSplitAndReadOnly_data()
{
    // Row sizes: "x=1;" is 4 bytes × 2 Mi = 8 MiB. The accented row repeats a 6-byte group 500 Ki
    // times, 3,072,000 bytes, with multi-byte characters so that a piece can end inside one.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("8 MB of ASCII") << QByteArray("x=1;").repeated(2 * 1024 * 1024);
    QTest::newRow("3 MB with accents") << QByteArray("caf\xC3\xA9 ").repeated(500 * 1024);
}

void TstEditor::veryLongLinesOpenSplitAndReadOnly()
{
    QFETCH(QByteArray, line);
    const QString path = FilePath(QStringLiteral("one-line.js"));
    WriteAll(path, line);
    // Cleared so that texts.last() below is the status message from this open.
    m_dispatch->texts.clear();
    IEditorPtr e = Open(path);
    QsciScintilla *ed = Form(e)->SynEditor;
    long longest = 0;
    // SCI_LINELENGTH counts bytes including the line end, which is why the bound below allows a
    // few bytes over the limit.
    for (int i = 0; i < ed->lines(); ++i)
        longest = qMax(longest, ed->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, long(i)));
    // A piece may end with the rest of a multi-byte character, and its line feed.
    QVERIFY2(longest <= TextFile::LongLineLimit + 4, qPrintable(QString::number(longest)));
    // The test data has no line feeds, so removing every '\n' the split added must give back
    // exactly the file.
    QByteArray joined = TextFile::DocumentBytes(ed);
    joined.replace('\n', QByteArray());
    QCOMPARE(joined, line); // nothing lost, only breaks added
    QVERIFY(ed->isReadOnly());
    QCOMPARE(e->GetModeText(), QStringLiteral("Long Lines"));
    QVERIFY(!Doc(e)->CanSave() && !Doc(e)->CanSaveAs());
    // Exactly one status message is counted for opening the split file.
    QCOMPARE(m_dispatch->CountOf(WM_STATUSMESSAGE), 1);
    QVERIFY(m_dispatch->texts.last().Text.contains(QStringLiteral("shown split")));
    // The file on disk stays as it was; the split exists only in the control.
    QCOMPARE(ReadAll(path), line);
}

void TstEditor::backupKeepsTextBeforeFirstSave()
{
    // The backup takes the text from before the first save and is not rewritten by the second:
    // after "one\n", "two " and "three ", the backup holds "one\n" and the file "three two one\n".
    m_config->backupsEnabled = true;
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "one\n");
    IEditorPtr e = Open(path);
    Type(e, QStringLiteral("two "));
    e->Save();
    Type(e, QStringLiteral("three "));
    e->Save();
    QCOMPARE(ReadAll(path), QByteArray("three two one\n"));
    QCOMPARE(ReadAll(path + QLatin1Char('~')), QByteArray("one\n"));
    QVERIFY(!e->IsModified());
    // Each save sends its own save notification.
    QCOMPARE(m_dispatch->CountOf(WM_EDITORSAVE), 2);
}

void TstEditor::reloadQuestion()
{
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "old\n");
    IEditorPtr e = Open(path);
    // Ten seconds ahead, so the edit below sees a changed file.
    TouchLater(path, "new from disk\n", 10);
    // The question comes at the first edit, so its answer is queued before typing.
    m_dialogs->QueueAnswer(mrYes);
    Type(e, QStringLiteral("x"));
    QCOMPARE(m_dialogs->Count(), 1);
    // The user had typed: the question says that their change goes.
    QVERIFY(m_dialogs->Texts().first().startsWith(
        QStringLiteral("The file has changed on disk. Do you want to reload?")));
    QVERIFY(m_dialogs->Texts().first().contains(QStringLiteral("will be lost")));
    // Yes replaces the text with the disk copy, losing the typed "x", and clears the modified
    // state.
    QCOMPARE(Form(e)->SynEditor->text(), QStringLiteral("new from disk\n"));
    QVERIFY(!e->IsModified());
    // Reloaded: the next edit does not ask again.
    Type(e, QStringLiteral("y"));
    QCOMPARE(m_dialogs->Count(), 1);
}

// No keeps the editor's text and stops further questions for that change on disk. After a save, a
// newer change asks again.
void TstEditor::declinedReloadAsksAgainAfterSave()
{
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "old\n");
    IEditorPtr e = Open(path);
    TouchLater(path, "disk 1\n", 10);
    m_dialogs->QueueAnswer(mrNo);
    Type(e, QStringLiteral("x"));
    Type(e, QStringLiteral("y"));
    // Only one question for two edits: the No answer suppressed the second.
    QCOMPARE(m_dialogs->Count(), 1); // suppressed after No
    QCOMPARE(Form(e)->SynEditor->text(), QStringLiteral("yxold\n"));
    e->Save();
    // The save wrote the editor's text over "disk 1".
    QCOMPARE(ReadAll(path), QByteArray("yxold\n"));
    // Twenty seconds ahead, so this change is later than both the earlier one and the save.
    TouchLater(path, "disk 2\n", 20);
    m_dialogs->QueueAnswer(mrNo);
    Type(e, QStringLiteral("z"));
    QCOMPARE(m_dialogs->Count(), 2);
}

void TstEditor::saveQuestionsOnClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QByteArray>("onDisk");
    // "new old" is the typed "new " in front of the original "old", since Type inserts at the
    // caret.
    QTest::newRow("yes saves and closes") << int(mrYes) << false << QByteArray("new old");
    QTest::newRow("no closes without saving") << int(mrNo) << false << QByteArray("old");
    QTest::newRow("cancel keeps it open") << int(mrCancel) << true << QByteArray("old");
}

void TstEditor::saveQuestionsOnClose()
{
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    QFETCH(QByteArray, onDisk);
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "old");
    IEditorPtr e = Open(path);
    Type(e, QStringLiteral("new "));
    m_dialogs->QueueAnswer(TMsgResult(answer));
    e->Close();
    QCOMPARE(m_dialogs->Texts(),
             QStringList{QStringLiteral("File \"a.php\" has been modified.\r\n\r\nDo you want to "
                                        "save your changes?")});
    // The close question offers Yes, No and Cancel.
    QCOMPARE(m_dialogs->Log().first().buttons, mbYesNoCancel);
    QCOMPARE(e->HasWindow(), stillOpen);
    QCOMPARE(m_factory->GetEditorCount(), stillOpen ? 1 : 0);
    QCOMPARE(ReadAll(path), onDisk);
    QCOMPARE(m_dispatch->CountOf(WM_EDITORCLOSE), stillOpen ? 0 : 1);
    if (!stillOpen) {
        // The close notification carries the full path, which also becomes the first recent file.
        QCOMPARE(m_dispatch->texts.last().Text, path);
        QCOMPARE(m_module->RecentFile(0), path);
    }
}

// Yes to "save changes?" closes only what was saved: a write that failed, or a Save As
// dialog cancelled, keeps the editor open and modified and refuses the close.
void TstEditor::yesThatSavesNothingKeepsTheEditor_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("how");
    // Two failure kinds times four ways of asking make eight rows.
    for (const QString failure : {"folder deleted", "save as cancelled"})
        for (const QString how : {"close", "close all", "can close all", "save all asking"})
            QTest::newRow(qPrintable(failure + ", " + how)) << failure << how;
}

void TstEditor::yesThatSavesNothingKeepsTheEditor()
{
    QFETCH(QString, failure);
    QFETCH(QString, how);
    // A second modified editor opened first, so the walk can be seen to stop before reaching it or
    // to go on to it.
    const QString older = FilePath(QStringLiteral("older.php"));
    WriteAll(older, "older");
    IEditorPtr first = Open(older);
    Type(first, QStringLiteral("changed "));
    IEditorPtr e;
    QString path;
    if (failure == QLatin1String("folder deleted")) {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("gone")));
        path = FilePath(QStringLiteral("gone/a.php"));
        WriteAll(path, "old");
        e = Open(path);
        // Removed after opening, so the editor holds a path whose folder no longer exists when Yes
        // tries to save.
        QVERIFY(QDir(FilePath(QStringLiteral("gone"))).removeRecursively());
    } else {
        e = Open(QString()); // no file is queued: the Save As dialog is cancelled
    }
    Type(e, QStringLiteral("keep me "));
    m_dialogs->QueueAnswer(mrYes);
    // Only a failed write shows an error box to dismiss; a cancelled Save As shows none.
    if (!path.isEmpty())
        m_dialogs->QueueAnswer(mrOK); // the error box
    // Queued for the question about the older editor; rows that stop early never use it.
    m_dialogs->QueueAnswer(mrCancel); // Close All goes on to ask about the older one
    if (how == QLatin1String("close"))
        e->Close();
    else if (how == QLatin1String("close all"))
        m_factory->CloseAll();
    else if (how == QLatin1String("can close all"))
        QVERIFY(!m_factory->CanCloseAll());
    else
        m_factory->SaveAll(true);
    QVERIFY(e->HasWindow());
    QVERIFY(e->IsModified());
    QVERIFY(Form(e)->SynEditor->text().startsWith(QStringLiteral("keep me ")));
    QCOMPARE(m_dispatch->CountOf(WM_EDITORCLOSE), 0);
    if (!path.isEmpty())
        QVERIFY(m_dialogs->Texts().contains(QStringLiteral("Unable to save file %1").arg(path)));
    // Only Close All, which never stops its walk, goes on to the older editor.
    QCOMPARE(m_dialogs->Texts().filter(QStringLiteral("has been modified")).size(),
             how == QLatin1String("close all") ? 2 : 1);
    QVERIFY(first->HasWindow() && first->IsModified());
}

// A new file added to the project on saving is added once its text is on disk, and tagged
// after that: what the project reads at the addition is the saved file.
void TstEditor::savedAsFileJoinsTheProjectOnceWritten()
{
    // Records what each tagging run read, to check the run came after the file was written and
    // joined the project.
    TRecordingTagging tagging;
    m_factory->SetTagging(&tagging);
    m_config->tagsEnabled = true;
    m_config->phpExtensions = {QStringLiteral("php")};
    TProjectProp project;
    project.projectDirectory = m_dir->path();
    project.projectName = QStringLiteral("p");
    project.SetProjectFileName(FilePath(QStringLiteral("p.qvdb")));
    // The project is saved to disk and reopened, so it works from its file as a real session does.
    project.SaveProject(false);
    QVERIFY(project.OpenProject(FilePath(QStringLiteral("p.qvdb"))));
    m_factory->SetProject(&project);
    // Runs even when a check fails: the factory must not keep pointers to the project and tagging
    // objects, which die with this function.
    const auto detach = qScopeGuard([this] {
        m_factory->DiscardAll();
        m_factory->SetProject(nullptr);
        m_factory->SetTagging(nullptr);
    });
    const QString path = FilePath(QStringLiteral("fresh.php"));
    QByteArray onDiskWhenAdded = "(not added)";
    int runsWhenAdded = -1;
    // Records the file's contents and the number of tagging runs at the moment the project's file
    // list changes.
    project.OnFilesChanged = [&] {
        onDiskWhenAdded = ReadAll(path);
        runsWhenAdded = int(tagging.runs.size());
    };
    IEditorPtr e = Open(QString(), m_dir->path());
    Type(e, QStringLiteral("<?php class Fresh {}\n"));
    m_dialogs->QueueFiles({path});
    // Answers the question about adding the new file to the project.
    m_dialogs->QueueAnswer(mrYes); // add it to the project
    e->Save();
    QVERIFY(project.HasFile(QStringLiteral("fresh.php")));
    QCOMPARE(onDiskWhenAdded, QByteArray("<?php class Fresh {}\n"));
    // The run count was still zero at the addition, so the addition came before any tagging.
    QCOMPARE(runsWhenAdded, 0); // nothing was tagged before the file joined
    QCOMPARE(tagging.runs.size(), 1);
    QCOMPARE(tagging.runs.first().text, QByteArray("<?php class Fresh {}\n"));
    // A write that fails adds nothing.
    IEditorPtr g = Open(QString(), m_dir->path());
    Type(g, QStringLiteral("<?php\n"));
    // The folder does not exist, so the write fails and the file must not join the project.
    m_dialogs->QueueFiles({FilePath(QStringLiteral("no/such/folder.php"))});
    g->Save();
    QVERIFY(!project.HasFile(QStringLiteral("no/such/folder.php")));
    QVERIFY(g->IsModified());
}

// The copy that completion tags is written in a private folder: a file or a link of any name
// beside the user's file is never written, followed or deleted.
void TstEditor::taggingCopiesStayOutOfTheUsersFolder_data()
{
    QTest::addColumn<QString>("beside");
    QTest::newRow("nothing beside") << QString();
    QTest::newRow("a user file of the old copy's name") << QStringLiteral("file");
    QTest::newRow("a link of that name to another file") << QStringLiteral("link");
}

void TstEditor::taggingCopiesStayOutOfTheUsersFolder()
{
    QFETCH(QString, beside);
    TRecordingTagging tagging;
    m_factory->SetTagging(&tagging);
    const auto detach = qScopeGuard([this] {
        m_factory->DiscardAll();
        m_factory->SetTagging(nullptr);
    });
    m_config->tagsEnabled = true;
    m_config->phpExtensions = {QStringLiteral("php")};
    const QString path = FilePath(QStringLiteral("utf8.php"));
    // The name a tagging copy written beside the user's file would take; the rows put a user file
    // or a link of this name there.
    const QString copyName = path + QStringLiteral(".tagtmp.php");
    const QString victim = FilePath(QStringLiteral("victim.txt"));
    WriteAll(path, "<?php\nclass A {}\n$a->\n");
    WriteAll(victim, "the user's other file");
    if (beside == QLatin1String("file"))
        WriteAll(copyName, "<?php // the user's own file of this name\n");
    else if (beside == QLatin1String("link"))
        QVERIFY(QFile::link(victim, copyName));
    // Lists hidden and system entries too, so that a link left behind or removed would show as a
    // difference.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System);
    IEditorPtr e = Open(path);
    Type(e, QStringLiteral("// typed\n"));
    tagging.runs.clear();
    e->TagText(4, false);
    QCOMPARE(tagging.runs.size(), 1);
    const auto run = tagging.runs.first();
    QCOMPARE(run.reportAs, path);
    QCOMPARE(run.text, QByteArray("// typed\n<?php\nclass A {}\n\n")); // line 4 blanked
    // The copy the tool read lay outside the user's folder and was removed after the run.
    QVERIFY(!run.fileName.startsWith(m_dir->path()));
    QVERIFY2(!QFileInfo::exists(run.fileName), qPrintable(run.fileName)); // removed afterwards
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
             before);
    QCOMPARE(ReadAll(victim), QByteArray("the user's other file"));
    if (beside == QLatin1String("file"))
        QCOMPARE(ReadAll(copyName), QByteArray("<?php // the user's own file of this name\n"));
    if (beside == QLatin1String("link"))
        QCOMPARE(QFileInfo(copyName).symLinkTarget(), victim);
}

// An editor opened on a file whose tags the project holds as they are takes them and runs
// nothing; the others are tagged in the background one at a time, an editor on screen
// first. Typing, saving or closing ends an editor's claim; a run's result reaches the
// editor and the project, stamped with the file it read.
void TstEditor::openedFilesTakeCurrentTagsOrWaitForTheirTurn()
{
    TBackgroundTagging tagging;
    m_factory->SetTagging(&tagging);
    m_config->tagsEnabled = true;
    m_config->phpExtensions = {QStringLiteral("php")};
    TProjectProp project;
    project.projectDirectory = m_dir->path();
    project.projectName = QStringLiteral("p");
    project.SetProjectFileName(FilePath(QStringLiteral("p.qvdb")));
    project.SaveProject(false);
    QVERIFY(project.OpenProject(FilePath(QStringLiteral("p.qvdb"))));
    m_factory->SetProject(&project);
    int arrived = 0;
    // Counts each time tags arrive for the editors; a finished run must raise it once.
    m_factory->SetTagsArrived([&arrived] { ++arrived; });
    const auto detach = qScopeGuard([this] {
        m_factory->DiscardAll();
        m_factory->SetProject(nullptr);
        m_factory->SetTagging(nullptr);
        m_factory->SetTagsArrived({});
    });
    // Each file holds six bytes, which is the size in the stamped entry "b.php 6".
    for (const char *n : {"a.php", "b.php", "c.php", "d.php", "e.php", "f.php"})
        WriteAll(FilePath(QLatin1String(n)), "<?php\n");
    // Only a.php has tags the project holds as current; the others need a run.
    tagging.current << FilePath(QStringLiteral("a.php"));
    const auto names = [](const TTagManager *store) {
        QStringList out;
        for (int i = 0; i < store->Count(); ++i)
            out << store->Tags(i).Name;
        return out;
    };
    // The project's current tags: no run at all.
    IEditorPtr a = Open(FilePath(QStringLiteral("a.php")));
    QCOMPARE(names(a->GetOwnTags()), QStringList{"copied"});
    QVERIFY(tagging.runs.isEmpty() && tagging.started.isEmpty() && tagging.replaced.isEmpty());
    // The others are tagged in the background, one run at a time; a new editor is on screen.
    IEditorPtr b = Open(FilePath(QStringLiteral("b.php")));
    // The run starts on a later pass of the event loop, hence the retrying compare.
    QTRY_COMPARE(tagging.started, QStringList{"b.php"});
    QVERIFY(tagging.runs.isEmpty()); // nobody waited for a run
    QCOMPARE(b->GetOwnTags()->Count(), 0);
    IEditorPtr c = Open(FilePath(QStringLiteral("c.php")));
    IEditorPtr d = Open(FilePath(QStringLiteral("d.php")));
    IEditorPtr e = Open(FilePath(QStringLiteral("e.php")));
    // Three more editors wait, but no second run starts while b's is open.
    QCOMPARE(tagging.started, QStringList{"b.php"});
    // A result reaches the editor, the project and the Code page; the next run is the
    // editor on screen's, before those opened earlier.
    tagging.finish[0]();
    QTRY_COMPARE(names(b->GetOwnTags()), QStringList{"fromRun"});
    QCOMPARE(tagging.replaced, QStringList{"b.php"});
    QCOMPARE(tagging.stamped, QStringList{"b.php 6"});
    QCOMPARE(arrived, 1);
    // e, opened last and so the editor on screen, goes before c and d although they waited longer.
    QTRY_COMPARE(tagging.started, (QStringList{"b.php", "e.php"}));
    // With none on screen waiting, the one that waited longest, when idle.
    a->Activate();
    tagging.finish[1]();
    QTRY_COMPARE(tagging.started, (QStringList{"b.php", "e.php", "c.php"}));
    QCOMPARE(names(e->GetOwnTags()), QStringList{"fromRun"});
    // Typing in a waiting editor tags its text instead, and the run never comes.
    Type(d, QStringLiteral("// typed\n"));
    // d's tags now come from a foreground run on its text; the background run for d never starts,
    // as the final checks show.
    d->TagText(0, false);
    QCOMPARE(tagging.runs.size(), 1);
    // Closing an editor ends its run; the next waiting one starts.
    IEditorPtr f = Open(FilePath(QStringLiteral("f.php")));
    // Discarding c destroys its running job, which records c in ended; the next waiting editor, f,
    // then starts.
    c->Discard();
    QVERIFY(tagging.ended.contains("c.php"));
    QTRY_COMPARE(tagging.started, (QStringList{"b.php", "e.php", "c.php", "f.php"}));
    // Saving tags at once: the waiting or running claim goes.
    Type(f, QStringLiteral("// typed\n"));
    // Saving tags f at once, in the foreground: runs grows to two, and f's background claim ends.
    f->Save();
    QVERIFY(tagging.ended.contains("f.php"));
    QCOMPARE(tagging.runs.size(), 2);
    QCOMPARE(tagging.runs.last().reportAs, FilePath(QStringLiteral("f.php")));
    // Four background starts in all: b, e, c and f.
    QCOMPARE(tagging.started.size(), 4); // d never ran in the background
    QCOMPARE(names(d->GetOwnTags()), QStringList{});
}

void TstEditor::saveAllStopsAtFirstCancel()
{
    QList<IEditorPtr> eds;
    for (const char *n : {"a.php", "b.php", "c.php"}) {
        const QString path = FilePath(QLatin1String(n));
        WriteAll(path, "x");
        eds << Open(path);
        Type(eds.last(), QStringLiteral("y"));
    }
    // The walk asks the newest editor first; a Cancel on b stops it before a, which stays
    // modified.
    m_dialogs->QueueAnswer(mrNo);     // c.php, the newest, is asked first
    m_dialogs->QueueAnswer(mrCancel); // b.php stops the walk
    m_factory->SaveAll(true);
    QCOMPARE(m_dialogs->Count(), 2);
    QVERIFY(m_dialogs->Texts().at(0).contains(QStringLiteral("\"c.php\"")));
    QVERIFY(m_dialogs->Texts().at(1).contains(QStringLiteral("\"b.php\"")));
    QVERIFY(eds[0]->IsModified());
    m_dialogs->ClearLog();
    // CanCloseAll asks again from the newest editor; Cancel makes it return false with all three
    // editors still there.
    m_dialogs->QueueAnswer(mrCancel);
    QVERIFY(!m_factory->CanCloseAll());
    QCOMPARE(m_dialogs->Count(), 1); // the newest was asked, and the walk stopped there
    QCOMPARE(m_factory->GetEditorCount(), 3);
}

void TstEditor::saveAsUntitledCancelled()
{
    IEditorPtr e = Open(QString());
    Type(e, QStringLiteral("text"));
    e->Save(); // no file queued: the save dialog is cancelled
    // The one logged dialog was the save-file picker, recorded as "save".
    QCOMPARE(m_dialogs->Log().first().what, QStringLiteral("save"));
    QVERIFY(e->IsModified());
    QVERIFY(e->IsUntitled());
    QCOMPARE(m_dispatch->CountOf(WM_EDITORSAVE), 1); // the after-save steps still ran
    const QString path = FilePath(QStringLiteral("named.php"));
    m_dialogs->QueueFiles({path});
    e->Save();
    QVERIFY(!e->IsUntitled());
    QCOMPARE(e->GetTitle(), QStringLiteral("named.php"));
    QCOMPARE(ReadAll(path), QByteArray("text"));
}

// Saving an untitled editor as the path of another open editor removes that editor, with its
// unsaved text, leaving one editor on the path.
void TstEditor::saveAsOntoOpenEditorDiscardsIt()
{
    const QString path = FilePath(QStringLiteral("b.php"));
    WriteAll(path, "b");
    IEditorPtr other = Open(path);
    Type(other, QStringLiteral("unsaved "));
    IEditorPtr e = Open(QString());
    Type(e, QStringLiteral("mine"));
    m_dialogs->QueueFiles({path});
    e->Save();
    QVERIFY(!other->HasWindow());
    QCOMPARE(m_factory->GetEditorCount(), 1);
    QCOMPARE(m_factory->FindEditor(path).get(), e.get());
    QCOMPARE(ReadAll(path), QByteArray("mine"));
}

void TstEditor::findEditorIsExact()
{
    const QString path = FilePath(QStringLiteral("Case.php"));
    WriteAll(path, "x");
    IEditorPtr e = Open(path);
    QCOMPARE(m_factory->FindEditor(path).get(), e.get());
    // Lookup compares paths exactly, case included, so a name differing only in case finds
    // nothing.
    QVERIFY(!m_factory->FindEditor(FilePath(QStringLiteral("case.php"))));
}

void TstEditor::closingLastEditorHidesPages()
{
    IEditorPtr a = Open(QString());
    IEditorPtr b = Open(QString());
    QVERIFY(m_pages->isVisible());
    a->Close();
    QVERIFY(m_pages->isVisible());
    QCOMPARE(m_pages->count(), 1);
    b->Close();
    // Closing the last editor leaves no tab, hides the tab widget and empties both application
    // slots.
    QCOMPARE(m_pages->count(), 0);
    QVERIFY(!m_pages->isVisible());
    QVERIFY(!AppSlots::ActiveEditor);
    QVERIFY(!AppSlots::FileCommands);
}

void TstEditor::gotoLine()
{
    QByteArray text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QString path = FilePath(QStringLiteral("long.php"));
    WriteAll(path, text);
    IEditorPtr e = Open(path);
    // The caret is reported as (column, line), both from 1.
    QCOMPARE(e->GetLineCount(), 300);
    QVERIFY(e->GotoLine(10));
    QVERIFY(!e->GotoLine(0));
    QVERIFY(!e->GotoLine(301));
    QCOMPARE(e->GetCaretPos(), QPoint(1, 10)); // the failed moves left the caret alone
    Form(e)->SynEditor->setSelection(3, 0, 3, 4);
    // The move clears any selection.
    QVERIFY(e->GotoLine(200));
    QCOMPARE(e->GetCaretPos(), QPoint(1, 200));
    QVERIFY(!Form(e)->SynEditor->hasSelectedText());
    TSynEditor *ed = Form(e)->SynEditor;
    const int onScreen = int(ed->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    QVERIFY(onScreen > 2);
    QVERIFY(qAbs(ed->TopLine() + onScreen / 2 - 200) <= 1);
}

// Lines enough for a text that arrives in pieces.
static QByteArray BigText(const QByteArray &eol, bool finalBreak)
{
    QByteArray text = "<?php\nreturn [" + eol;
    for (int i = 0; text.size() < TextFile::LargeTextBytes + 2 * TextFile::PieceBytes; ++i)
        text += "\t'domain" + QByteArray::number(i) + ".example' => 1," + eol;
    text += "];";
    return finalBreak ? text + eol : text;
}

// A big file comes into its editor over several passes of the event loop: the caret asked for
// meanwhile is where the user finds it, and the result is the file as a small one would be
// (unmodified, no undo, writable, byte for byte on save).
void TstEditor::bigFileArrivesInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("gotoLine");
    QTest::addColumn<bool>("debugLock"); // locked for debugging while the text arrives
    QTest::newRow("UTF-8, LF") << BigText("\n", true) << 40000 << false;
    // CR LF line ends with no break after the last line, jumping near the top.
    QTest::newRow("CR LF, no final break") << BigText("\r\n", false) << 3 << false;
    // Puts a non-ASCII byte into each entry whose number starts with 1, for the row named 8-bit.
    QTest::newRow("8-bit") << BigText("\n", true).replace("domain1", "dom\xE9in1") << 44000
                           << false;
    // A byte-order mark, then each character as two bytes, low byte first. fromLatin1 makes one
    // character per byte of the ASCII text.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QString::fromLatin1(BigText("\n", true)))
        utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8));
    QTest::newRow("UTF-16 with mark") << utf16 << 30000 << false;
    QTest::newRow("locked for debugging") << BigText("\n", true) << 20000 << true;
}

void TstEditor::bigFileArrivesInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, gotoLine);
    QFETCH(bool, debugLock);
    const QString path = FilePath(QStringLiteral("domains.php"));
    WriteAll(path, bytes);
    // Does not wait, so the checks below run while the text is still arriving.
    IEditorPtr e = Open(path, QString(), false);
    if (debugLock)
        e->LockForDebugging();
    // Another editor opening meanwhile lets events run; the text goes on arriving after it.
    WriteAll(FilePath(QStringLiteral("small.php")), "<?php\n");
    IEditorPtr small = Open(FilePath(QStringLiteral("small.php")));
    TSynEditor *ed = Form(e)->SynEditor;
    QVERIFY(Doc(e)->TextArriving());
    // Less than half of the text has arrived at this point.
    QVERIFY(ed->length() < bytes.size() / 2);
    QVERIFY(ed->isReadOnly());
    QVERIFY(!e->IsModified());
    QVERIFY(!Doc(e)->CanSave());
    // The line count comes from reading the file directly; the editor must report the same count
    // before all of it has arrived.
    const int lines = TextFile::CountLines(TextFile::Read(path).document);
    QCOMPARE(e->GetLineCount(), lines); // the file's count from the start
    // A line beyond the text so far is accepted and held until it arrives; a line past the file's
    // end is still refused.
    QVERIFY(e->GotoLine(gotoLine));
    QVERIFY(!e->GotoLine(lines + 1));
    QCOMPARE(e->GetCaretPos(), QPoint(1, gotoLine));
    QTRY_VERIFY(!Doc(e)->TextArriving());
    QCOMPARE(e->GetCaretPos(), QPoint(1, gotoLine));
    QCOMPARE(e->GetLineCount(), lines);
    QVERIFY(!e->IsModified());
    // Loading in pieces leaves nothing to undo.
    QVERIFY(!ed->isUndoAvailable());
    // The control stays read-only after arrival only when locked for debugging.
    QCOMPARE(ed->isReadOnly(), debugLock);
    if (debugLock)
        e->UnlockAfterDebugging();
    QVERIFY(!ed->isReadOnly());
    // Shown, it is styled to its end while idle, so that a jump down styles nothing; then the
    // control styles on demand again.
    e->Activate();
    // Styling on idle reaches the end of the text, after which idle styling is switched off again.
    QTRY_COMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), long(ed->length()));
    QTRY_COMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETIDLESTYLING),
                 long(QsciScintillaBase::SC_IDLESTYLING_NONE));
    QCOMPARE(e->GetModeText(), QStringLiteral("Insert"));
    QCOMPARE(e->GetTitle(), QStringLiteral("domains.php"));
    // An edit taken back by hand (not by undo) leaves the text modified; saving it writes the
    // file's own bytes.
    ed->insertAt(QStringLiteral("x"), 0, 0);
    // Removes the "x" just inserted, leaving the text as on disk but marked modified.
    ed->setSelection(0, 0, 0, 1);
    ed->removeSelectedText();
    QVERIFY(e->IsModified());
    e->Save();
    QVERIFY(!e->IsModified());
    // The save writes the file's original bytes, whatever the row's encoding and line ends.
    QCOMPARE(ReadAll(path), bytes);
}

// Leaving an editor while its text still arrives loses nothing: the file stays as it was, the
// project remembers the line asked for, and a Save As writes the whole text.
void TstEditor::closingOrSavingWhileTextArrives_data()
{
    QTest::addColumn<QString>("action");
    // Zero passes acts right after opening; one lets the loader take a step first.
    QTest::addColumn<int>("passes"); // of the event loop before the action
    QTest::newRow("discard at once") << QStringLiteral("discard") << 0;
    QTest::newRow("discard after a pass") << QStringLiteral("discard") << 1;
    QTest::newRow("close") << QStringLiteral("close") << 1;
    QTest::newRow("save as") << QStringLiteral("save as") << 0;
    QTest::newRow("reload") << QStringLiteral("reload") << 1;
}

void TstEditor::closingOrSavingWhileTextArrives()
{
    QFETCH(QString, action);
    QFETCH(int, passes);
    TProjectProp project;
    project.projectDirectory = m_dir->path();
    project.projectName = QStringLiteral("p");
    project.SetProjectFileName(FilePath(QStringLiteral("p.qvdb")));
    project.SaveProject(false);
    QVERIFY(project.OpenProject(FilePath(QStringLiteral("p.qvdb"))));
    m_factory->SetProject(&project);
    const auto detach = qScopeGuard([this] {
        m_factory->DiscardAll();
        m_factory->SetProject(nullptr);
    });
    const QByteArray bytes = BigText("\n", true);
    const QString path = FilePath(QStringLiteral("domains.php"));
    WriteAll(path, bytes);
    // The project knows the file, so it can keep the line the editor was asked for.
    project.AddFile(path, true, true);
    IEditorPtr e = Open(path, QString(), false);
    // Asked for while the text arrives; close and discard must leave it in the project, and Save
    // As keeps the caret there.
    QVERIFY(e->GotoLine(45000));
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
    QVERIFY(Doc(e)->TextArriving());
    if (action == QLatin1String("save as")) {
        const QString copy = FilePath(QStringLiteral("copy.php"));
        m_dialogs->QueueFiles({copy});
        m_dialogs->QueueAnswer(mrNo); // not into the project
        // Save As writes the whole file, including the text that had not yet arrived.
        Doc(e)->SaveAs();
        QCOMPARE(ReadAll(copy), bytes);
        QVERIFY(!e->IsModified());
        QCOMPARE(e->GetCaretPos(), QPoint(1, 45000));
    } else if (action == QLatin1String("reload")) {
        // Reload ends the arrival at once: the whole text is in, writable and unmodified.
        Doc(e)->Reload();
        QVERIFY(!Doc(e)->TextArriving());
        QCOMPARE(TextFile::DocumentBytes(Form(e)->SynEditor), bytes);
        QVERIFY(!Form(e)->SynEditor->isReadOnly());
        QVERIFY(!e->IsModified());
    } else {
        if (action == QLatin1String("close"))
            e->Close();
        else
            e->Discard();
        QVERIFY(!e->HasWindow());
        QCOMPARE(m_factory->GetEditorCount(), 0);
        // Extra passes give any leftover loading step a chance to run after the editor has gone.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(project.GetFileLine(path), 45000);
    }
    QCOMPARE(ReadAll(path), bytes);
}

void TstEditor::errorLineMarking()
{
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "a\nb\nc\nd\n");
    IEditorPtr e = Open(path);
    TSynEditor *ed = Form(e)->SynEditor;
    QVERIFY(e->GotoAndMarkLine(3));
    QCOMPARE(ed->LineColor(3), TSynEditor::lcRed);
    QCOMPARE(ed->LineColor(2), TSynEditor::lcNone);
    QVERIFY(!e->GotoAndMarkLine(9));
    QCOMPARE(Doc(e)->MarkedLine(), 3);
    e->ClearMarkedLine();
    QCOMPARE(ed->LineColor(3), TSynEditor::lcNone);
    // An edit removes the mark.
    QVERIFY(e->GotoAndMarkLine(2));
    Type(e, QStringLiteral("x"));
    // Any edit removes the mark; -1 means no marked line.
    QCOMPARE(Doc(e)->MarkedLine(), -1);
    QCOMPARE(ed->LineColor(2), TSynEditor::lcNone);
    // The execution line wins over a marked line.
    e->Save();
    m_debugger = std::make_shared<TRecordingDebugger>();
    AppSlots::Debugger = m_debugger;
    // The current execution line is drawn blue even when it is also the marked line.
    m_debugger->states[4] = dlCurrent;
    QVERIFY(e->GotoAndMarkLine(4));
    QCOMPARE(ed->LineColor(4), TSynEditor::lcBlue);
}

void TstEditor::breakpointsFollowEdits_data()
{
    QTest::addColumn<int>("line");   // where the edit happens (1-based)
    QTest::addColumn<int>("column"); // from 1
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("deleteChars");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QList<int>>("after");
    // Breakpoints start on lines 3 and 6 of "l1\n".."l8\n".
    QTest::newRow("two lines at start of line 2") << 2 << 1 << "a\nb\n" << 0
                                                  << "shift ins 2 2" << QList<int>{5, 8};
    QTest::newRow("line break inside line 3") << 3 << 2 << "\n" << 0 << "shift ins 4 1"
                                              << QList<int>{3, 7};
    QTest::newRow("line break at start of line 3") << 3 << 1 << "\n" << 0 << "shift ins 3 1"
                                                   << QList<int>{4, 7};
    QTest::newRow("delete line 2 whole") << 2 << 1 << "" << 3 << "shift del 2 1"
                                         << QList<int>{2, 5};
    QTest::newRow("delete line 3 with its breakpoint") << 3 << 1 << "" << 3 << "shift del 3 1"
                                                       << QList<int>{5};
    QTest::newRow("join line 4 onto line 3") << 3 << 3 << "" << 1 << "shift del 4 1"
                                             << QList<int>{3, 5};
}

void TstEditor::breakpointsFollowEdits()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, insert);
    QFETCH(int, deleteChars);
    QFETCH(QString, call);
    QFETCH(QList<int>, after);
    const QString path = FilePath(QStringLiteral("bp.php"));
    WriteAll(path, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\n");
    m_debugger = std::make_shared<TRecordingDebugger>();
    m_debugger->breakpoints = {3, 6};
    AppSlots::Debugger = m_debugger;
    IEditorPtr e = Open(path);
    QVERIFY(!m_debugger->calls.join(',').contains(QLatin1String("shift"))); // loading is no edit
    TSynEditor *ed = Form(e)->SynEditor;
    // Before any edit a breakpoint with no line info is drawn grey.
    e->Repaint();
    QCOMPARE(ed->LineColor(3), TSynEditor::lcGrey);
    m_debugger->calls.clear();
    // SCI_FINDCOLUMN takes a line and a column both counted from 0, hence the minus ones.
    const long pos = ed->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, long(line - 1), long(column - 1));
    if (deleteChars)
        ed->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, pos, long(deleteChars));
    else
        ed->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, pos, insert.toUtf8().constData());
    // The handler that reports the shift runs on this pass.
    QCoreApplication::processEvents();
    QVERIFY(m_debugger->calls.contains(call));
    QCOMPARE(m_debugger->breakpoints, after);
    // The marks move with the text: they are drawn on the breakpoints' new lines.
    e->Repaint();
    // After the edit every breakpoint is drawn red on its new line, and no other line is.
    for (int l = 1; l <= e->GetLineCount(); ++l)
        QCOMPARE(ed->LineColor(l) == TSynEditor::lcRed, after.contains(l));
}

void TstEditor::gutterGlyphsAndColours_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<int>("colour");
    // Glyph -1 means none is drawn. Colour goes by the state: current is blue, a breakpoint on
    // code or in modified text is red, and a breakpoint without line info is grey.
    QTest::newRow("current on breakpoint") << (dlCurrent | dlBreakpoint) << false << 2
                                           << int(TSynEditor::lcBlue);
    QTest::newRow("current") << int(dlCurrent) << false << 1 << int(TSynEditor::lcBlue);
    QTest::newRow("breakpoint on code") << (dlExecutable | dlBreakpoint) << false << 3
                                        << int(TSynEditor::lcRed);
    QTest::newRow("code line") << int(dlExecutable) << false << 0 << int(TSynEditor::lcNone);
    QTest::newRow("breakpoint, no line info") << int(dlBreakpoint) << false << 4
                                              << int(TSynEditor::lcGrey);
    QTest::newRow("breakpoint, modified") << int(dlBreakpoint) << true << -1
                                          << int(TSynEditor::lcRed);
    QTest::newRow("nothing") << 0 << false << -1 << int(TSynEditor::lcNone);
}

void TstEditor::gutterGlyphsAndColours()
{
    QFETCH(int, state);
    QFETCH(bool, modified);
    QFETCH(int, glyph);
    QFETCH(int, colour);
    const QString path = FilePath(QStringLiteral("g.php"));
    WriteAll(path, "a\nb\nc\n");
    IEditorPtr e = Open(path);
    // Without a debugger nothing is drawn.
    e->Repaint();
    QCOMPARE(Form(e)->SynEditor->LineGlyph(2), -1);
    m_debugger = std::make_shared<TRecordingDebugger>();
    AppSlots::Debugger = m_debugger;
    // The breakpoint bit goes into the breakpoints list, not into states, because GetLineState
    // adds it from there.
    m_debugger->states[2] = state & ~dlBreakpoint;
    if (state & dlBreakpoint)
        m_debugger->breakpoints = {2};
    if (modified)
        Form(e)->SynEditor->insertAt(QStringLiteral(" "), 0, 0); // same line count
    QCoreApplication::processEvents();
    e->Repaint();
    QCOMPARE(Form(e)->SynEditor->LineGlyph(2), glyph);
    QCOMPARE(int(Form(e)->SynEditor->LineColor(2)), colour);
    QCOMPARE(Form(e)->SynEditor->LineGlyph(1), -1);
}

void TstEditor::gutterClickTogglesBreakpoint()
{
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "a\nb\nc\n");
    IEditorPtr e = Open(path);
    // Clicking the gutter with no debugger set.
    Form(e)->SynEditorGutterClick(2); // without a debugger: a plain editor
    m_debugger = std::make_shared<TRecordingDebugger>();
    AppSlots::Debugger = m_debugger;
    TSynEditor *ed = Form(e)->SynEditor;
    const int y = int(ed->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                        ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1L)));
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(16, y + 2));
    QCOMPARE(m_debugger->calls, QStringList{QStringLiteral("toggle a.php 2")});
    // Glyph 4 is a breakpoint without line info, as in the gutter rows.
    QCOMPARE(ed->LineGlyph(2), 4);
}

void TstEditor::lockForDebuggingAndEditGuard()
{
    const QString path = FilePath(QStringLiteral("a.php"));
    WriteAll(path, "abc\n");
    IEditorPtr e = Open(path);
    m_debugger = std::make_shared<TRecordingDebugger>();
    // Not idle: the debugger counts as in a session, which the edit guard checks.
    m_debugger->idle = false;
    AppSlots::Debugger = m_debugger;
    m_factory->LockAllForDebugging();
    QCOMPARE(e->GetModeText(), QStringLiteral("Read Only"));
    m_dialogs->QueueAnswer(mrNo);
    // The typed key triggers the question. No leaves the text as it was and does not reset the
    // session.
    QTest::keyClicks(Form(e)->SynEditor, QStringLiteral("x"));
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral(
        "You must stop the debugger before editing. Reset this debug session?")});
    QCOMPARE(Form(e)->SynEditor->text(), QStringLiteral("abc\n"));
    QVERIFY(!m_debugger->calls.contains(QStringLiteral("reset")));
    m_dialogs->QueueAnswer(mrYes);
    // Yes resets the session.
    QTest::keyClicks(Form(e)->SynEditor, QStringLiteral("y"));
    QVERIFY(m_debugger->calls.contains(QStringLiteral("reset")));
    m_factory->UnlockAllAfterDebugging();
    // Unlocking returns the mode to Insert.
    QCOMPARE(e->GetModeText(), QStringLiteral("Insert"));
}

void TstEditor::slotsFollowActivation()
{
    IEditorPtr a = Open(QString());
    IEditorPtr b = Open(QString());
    QCOMPARE(AppSlots::ActiveEditor.get(), b.get());
    a->Activate();
    QCOMPARE(AppSlots::ActiveEditor.get(), a.get());
    // Both sides are cast to void* after the interface cast, so the check is that the slot holds
    // a's IFileCommands part, whose address may differ from the editor object's.
    QCOMPARE(static_cast<void *>(AppSlots::FileCommands.get()),
             static_cast<void *>(static_cast<IFileCommands *>(Doc(a))));
    b->Discard(); // not the target: the slots stay with a
    QCOMPARE(AppSlots::ActiveEditor.get(), a.get());
    QVERIFY(!a->IsModified());
    QVERIFY(Doc(a)->CanSave()); // no file name yet
}

// Creates the application object the widgets need and runs every private slot as a test. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstEditor)
#include "tst_editor.moc"
