// Names derived from a project and the files built from it: outputs, cleaning, installing
// libraries, the makefile, the resource script and the refresh of the project's tags.
#include "common/exceptions.h"
#include "common/inifile.h"
#include "common/progressdialog.h"
#include "projecttestutil.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QtTest>

namespace {

// Creates the file with content "x" only when it is absent, so an existing source keeps its text,
// then sets its modification time to now minus secondsAgo; a larger secondsAgo means an older
// file, e.g. sources at 300 and an output at 100 make the output the newer one.
void Touch(const QString &path, int secondsAgo = 0)
{
    // The parent is made first so nested names such as "src/a.o" or "elsewhere/abs.php" can be
    // touched directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path))
        WriteAll(path, "x");
    QFile f(path);
    // setFileTime needs an open file, so the file is opened read-write without changing its
    // contents.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                          QFileDevice::FileModificationTime));
}

// Progress dialog that logs caption, range, show and hide in call order, while StepIt only counts,
// so the log comparison does not depend on how many steps were taken.
class TRecordingProgress : public IProgressDialog {
public:
    QStringList log;
    void SetCaption(const QString &c) override { log << "caption:" + c; }
    void SetRange(int min, int max) override { log << QString("range:%1-%2").arg(min).arg(max); }
    void StepIt() override { ++steps; }
    void Show() override { log << "show"; }
    void Hide() override { log << "hide"; }
    int Position() const override { return steps; }
    // Always reports hidden.
    bool IsVisible() const override { return false; }
    int steps = 0;
};

// Tag store that writes into a log shared with the tagging run, so a test sees store and run calls
// interleaved in one ordered list.
class TRecordingStore : public IProjectTagStore {
public:
    // Not owned: the list must outlive the store, which the tests ensure by declaring it before
    // the project that takes the store.
    QStringList *log;
    explicit TRecordingStore(QStringList *l) : log(l) {}
    void Clear() override { *log << "clear"; }
    // Logs only file names, e.g. "load:p.tags@p", so the temporary directory never appears in
    // expected values.
    void LoadTagFile(const QString &f, const QString &base) override
    {
        *log << "load:" + QFileInfo(f).fileName() + "@" + QFileInfo(base).fileName();
    }
    int Count() const override { return 0; }
};

// Writes the tags file it is asked for (unless told not to) and records each run.
class TRecordingRun : public ITaggingRun {
public:
    QStringList *log;
    bool writes = true;
    explicit TRecordingRun(QStringList *l) : log(l) {}
    // Logs the make file's name, writes the tags file when writes is set, and returns the inverse
    // of writes: false after writing, true when no file was left.
    bool Run(const QString &makeFile, const QString &, TErrorTable &,
             const QString &tagsFile) override
    {
        *log << "run:" + QFileInfo(makeFile).fileName();
        if (writes)
            WriteAll(tagsFile, "tags");
        return !writes;
    }
    // Logs the changed names joined by commas, e.g. "update:f50.php,f51.php", and always writes
    // the tags file.
    bool Update(const QString &, const QStringList &changed, TErrorTable &,
                const QString &tagsFile) override
    {
        *log << "update:" + changed.join(QLatin1Char(','));
        WriteAll(tagsFile, "tags");
        return false;
    }
};

// A run whose tag file cannot be written: it fails as the real one does.
class TFailingRun : public ITaggingRun {
public:
    QStringList *log;
    explicit TFailingRun(QStringList *l) : log(l) {}
    bool Run(const QString &makeFile, const QString &, TErrorTable &,
             const QString &tagsFile) override
    {
        *log << "run:" + QFileInfo(makeFile).fileName();
        throw EFileError(QString("Cannot create file \"%1\". Permission denied").arg(tagsFile));
    }
    bool Update(const QString &, const QStringList &, TErrorTable &,
                const QString &tagsFile) override
    {
        *log << "update";
        throw EFileError(QString("Cannot create file \"%1\". Permission denied").arg(tagsFile));
    }
};

} // namespace

// Checks names derived from the project, build and clean decisions, library installation, make
// file and resource script writing, and tag refresh when a project opens.
class TestArtefacts : public QObject {
    Q_OBJECT
private slots:
    // Only FastCGI yields ".fcgi"; every other listed type, a library included, yields
    // "<name>.exe" in the project directory.
    void derivedNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("output");
        QTest::newRow("console") << int(ptConsole) << "shop.exe";
        QTest::newRow("gui") << int(ptGtk) << "shop.exe";
        QTest::newRow("library") << int(ptLibrary) << "shop.exe";
        QTest::newRow("fastcgi") << int(ptFastCGI) << "shop.fcgi";
        QTest::newRow("cgi") << int(ptCGI) << "shop.exe";
    }
    void derivedNames()
    {
        QFETCH(int, type);
        QFETCH(QString, output);
        TProjectProp p;
        p.projectDirectory = "/w/shop";
        p.projectName = "shop";
        p.projectType = type;
        // Before MarkOpen the project gives no output name.
        QVERIFY(p.OutputFileName().isEmpty()); // not open
        p.MarkOpen();
        QCOMPARE(p.OutputFileName(), "/w/shop/" + output);
        QCOMPARE(p.ResourceFileName(), QString("/w/shop/shop.rc"));
        // Empty because no "shop.rc" exists under "/w/shop".
        QVERIFY(p.ShortResourceFileName().isEmpty()); // no such file
        QCOMPARE(p.MakeFileName(), QString("/w/shop/shop.qvmak"));
        QCOMPARE(p.TagsFileName(), QString("/w/shop/shop.tags"));
        // With an explicit path the extension is replaced by ".tags"; in "/p.d/other" the dot
        // belongs to the directory, so ".tags" is appended instead.
        QCOMPARE(p.TagsFileName("/p/other.qvdb"), QString("/p/other.tags"));
        QCOMPARE(p.TagsFileName("/p.d/other"), QString("/p.d/other.tags"));
        // The order is compared, not just the set: two dlls, two archives, two make-lib objects,
        // two make-lib scm files, then heap and sch.
        QCOMPARE(p.LibraryFileNames(),
                 (QStringList{"/w/shop/libshop_u.dll", "/w/shop/libshop_s.dll",
                              "/w/shop/libshop_u.a", "/w/shop/libshop_s.a",
                              "/w/shop/shop-make-lib_s.o", "/w/shop/shop-make-lib_u.o",
                              "/w/shop/shop-make-lib_s.scm", "/w/shop/shop-make-lib_u.scm",
                              "/w/shop/shop.heap", "/w/shop/shop.sch"}));
    }

    void needsBuild()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        MakeProject(p, root, "p", "p", {"main.php", "lib.php"});
        // A source outside the project directory, 500 s old, so it starts older than the output
        // made later.
        const QString outside = root.File("elsewhere/abs.php");
        Touch(outside, 500);
        // Its timestamp must be read from this absolute path, not from the path joined to the
        // project directory.
        p.AddFile(outside, true, false); // stored by its absolute name
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        const QString dir = p.projectDirectory + "/";
        Touch(dir + "main.php", 300);
        Touch(dir + "lib.php", 300);

        QVERIFY(p.NeedsBuild()); // no output yet
        // Output at 100 s is newer than the sources at 300 s and the outside file at 500 s, so no
        // build is needed.
        Touch(p.OutputFileName(), 100);
        QVERIFY(!p.NeedsBuild());
        // A new main file forces exactly one build; the next call is false again.
        QVERIFY(p.SetMainFile("lib.php"));
        QVERIFY(p.NeedsBuild()); // once, after a new main file
        QVERIFY(!p.NeedsBuild());
        // The outside file becomes newer than the output, which alone triggers a build.
        Touch(outside, 10);
        QVERIFY(p.NeedsBuild());
        // The outside file is made old again so the next check depends only on lib.php.
        Touch(outside, 500);
        Touch(dir + "lib.php", 10);
        QVERIFY(p.NeedsBuild());

        p.projectType = ptLibrary;
        // The library output is removed, so the DeleteOutput below has nothing to delete and
        // returns false.
        QFile::remove(p.OutputFileName());
        Touch(dir + "lib.php", 300);
        QVERIFY(p.NeedsBuild()); // libraries always build
        QVERIFY(!p.DeleteOutput());
        // FastCGI programs too, even beside an output newer than every source.
        p.projectType = ptFastCGI;
        // The FastCGI output name ends in ".fcgi", a different file from the removed ".exe".
        Touch(p.OutputFileName(), 100);
        QVERIFY(p.NeedsBuild());
    }

    void cleanDeletesArtefacts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("libraries");
        QTest::newRow("console") << int(ptConsole) << false;
        QTest::newRow("library") << int(ptLibrary) << true;
        QTest::newRow("micro web") << int(ptMicroWeb) << true;
    }
    void cleanDeletesArtefacts()
    {
        QFETCH(int, type);
        QFETCH(bool, libraries);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TRecordingProgress progress;
        // The dialog is process-wide; it is reset at the end so no later test uses this stack
        // object.
        SetProgressDialog(&progress);
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        MakeProject(p, root, "p", "p", {"main.php", "src/a.php", "keep.txt"}, type);
        // Fails before MarkOpen even though the project is saved.
        QVERIFY(!p.Clean()); // nothing open
        p.MarkOpen();
        const QString dir = p.projectDirectory + "/";
        // Each ".php" source, including one in a subdirectory, has four derived names: ".o",
        // ".scm", "_s.o" and "_u.o".
        const QStringList perSource{"main.o", "main.scm", "main_s.o", "main_u.o", "src/a.o",
                                    "src/a.scm", "src/a_s.o", "src/a_u.o"};
        const QStringList projectLevel{"p.exe", "p.o", "p-res.o"};
        // "other.o" has no source named "other", so it survives although it ends in ".o";
        // "keep.txt" is a project file and stays too.
        const QStringList untouched{"main.php", "src/a.php", "keep.txt", "other.o"};
        for (const QString &f : perSource + projectLevel + untouched)
            Touch(dir + f);
        // Library artefacts are created for every row, but only the library and micro web rows
        // expect them removed.
        for (const QString &f : p.LibraryFileNames())
            Touch(f);
        QVERIFY(p.CanClean());
        QVERIFY(p.Clean());
        for (const QString &f : perSource + projectLevel)
            QVERIFY2(!QFileInfo::exists(dir + f), qPrintable(f));
        for (const QString &f : untouched)
            QVERIFY2(QFileInfo::exists(dir + f), qPrintable(f));
        for (const QString &f : p.LibraryFileNames())
            QCOMPARE(QFileInfo::exists(f), !libraries);
        // The range and step count are 3 for each row, whatever the project type.
        QCOMPARE(progress.log, (QStringList{"caption:Cleaning project...", "range:0-3", "show",
                                            "hide"}));
        QCOMPARE(progress.steps, 3);
        // After cleaning there is nothing left to clean, unlike before.
        QVERIFY(!p.CanClean());
        SetProgressDialog(nullptr);
    }

    // A project file is the user's, even when its name is one a build would produce.
    void cleanKeepsProjectFiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("artefacts"); // relative to the project directory
        // A source may itself be an artefact name: "helper.o" stays while its own derived names
        // go, and "data_u.o" loses "data_u_u.o" and the rest.
        QTest::newRow("object, unix object and scheme sources")
            << int(ptConsole) << QStringList{"helper.o", "data_u.o", "notes.scm", "main.php"}
            << QStringList{"helper.scm", "helper_s.o", "helper_u.o", "data_u.scm",
                           "data_u_s.o", "data_u_u.o", "notes.o", "notes_s.o", "notes_u.o",
                           "main.o", "main.scm", "main_s.o", "main_u.o"};
        // "a.o" and "a_s.o" are artefact names of "a.php" but, being sources, stay; "a_s.o" in
        // turn has its own artefacts removed.
        QTest::newRow("artefact of another source")
            << int(ptConsole) << QStringList{"a.php", "a.o", "a_s.o"}
            << QStringList{"a.scm", "a_u.o", "a_s.scm", "a_s_s.o", "a_s_u.o"};
        // "p.exe" is the program's output name and "p-res.o" a project-level artefact name, yet
        // both stay as sources; "sub/p.scm" goes while "sub/p.o" stays.
        QTest::newRow("named like the program and its objects")
            << int(ptConsole) << QStringList{"p.exe", "p-res.o", "sub/p.o"}
            << QStringList{"p.o", "p.scm", "p_s.o", "p_u.o", "p-res.scm", "sub/p.scm"};
        // For a library project, "p.heap" and "libp_u.a" are library artefact names kept as
        // sources; "libp_u.o" and "libp_u.scm" go as artefacts of "libp_u.a".
        QTest::newRow("named like a library artefact")
            << int(ptLibrary) << QStringList{"p.heap", "libp_u.a"}
            << QStringList{"libp_u.dll", "libp_s.dll", "libp_s.a", "p-make-lib_s.o", "p.sch",
                           "p.o", "p.scm", "libp_u.o", "libp_u.scm"};
    }
    void cleanKeepsProjectFiles()
    {
        QFETCH(int, type);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, artefacts);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        MakeProject(p, root, "p", "p", sources, type);
        p.MarkOpen();
        const QString dir = p.projectDirectory + "/";
        for (const QString &f : sources + artefacts)
            Touch(dir + f);
        QVERIFY(p.Clean());
        for (const QString &f : sources)
            QVERIFY2(QFileInfo::exists(dir + f), qPrintable(f));
        for (const QString &f : artefacts)
            QVERIFY2(!QFileInfo::exists(dir + f), qPrintable(f));
        // Nor does the build's removal of the old program take a project file.
        if (sources.contains("p.exe")) {
            QVERIFY(!p.DeleteOutput());
            QVERIFY(QFileInfo::exists(dir + "p.exe"));
        }
    }

    void installLibraryCopiesAllButObjects()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TProjectProp p;
        // A library named util with no sources, so only the ten library names matter.
        MakeProject(p, root, "p", "util", {}, ptLibrary);
        p.MarkOpen();
        p.installPath = root.File("installed");
        QDir().mkpath(p.installPath);
        for (const QString &f : p.LibraryFileNames())
            Touch(f);
        QVERIFY(p.InstallLibrary());
        QStringList copied = QDir(p.installPath).entryList(QDir::Files);
        copied.sort();
        // Eight of the ten library names: the two "util-make-lib" ".o" objects are not copied.
        QCOMPARE(copied, (QStringList{"libutil_s.a", "libutil_s.dll", "libutil_u.a",
                                      "libutil_u.dll", "util-make-lib_s.scm",
                                      "util-make-lib_u.scm", "util.heap", "util.sch"}));
        // Copies keep the source's permissions: an installed library or program stays usable.
        const QString dll = p.LibraryFileNames().first();
        // Owner read, write and execute plus group read and execute, with nothing for others.
        const auto exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                          | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(dll, exec));
        QVERIFY(p.InstallLibrary());
        const QString installed = p.installPath + "/" + QFileInfo(dll).fileName();
        // The *User flags describe whoever runs the test, so they are masked out and only owner
        // and group bits are compared.
        QCOMPARE(QFileInfo(installed).permissions() & ~(QFile::ReadUser | QFile::WriteUser
                                                         | QFile::ExeUser),
                 exec);
        p.projectType = ptConsole;
        // Installing fails for a project that is not a library.
        QVERIFY(!p.InstallLibrary());
    }

    void makeFileKeepsForeignContent()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        MakeProject(p, root, "p", "p", {"main.php", "page.html"});
        p.libUse = {"web"};
        p.includeDirs = {"/inc"};
        p.linkStatic = true;
        // A make file already holding a foreign section, an extra base key, an old projectName and
        // a stale file entry.
        WriteAll(p.MakeFileName(), "[custom]\nmine=1\n[base]\nextra=keep\nprojectName=old\n"
                                   "[files]\nstale.php=0\n");
        QVERIFY(p.WriteMakeFile());
        const TIniFile ini(p.MakeFileName());
        QCOMPARE(ini.ReadString("custom", "mine", ""), QString("1"));
        QCOMPARE(ini.ReadString("base", "extra", ""), QString("keep"));
        QCOMPARE(ini.ReadString("base", "projectName", ""), QString("p"));
        QCOMPARE(ini.ReadString("base", "projectConfigFile", ""), p.MakeFileName());
        QCOMPARE(ini.ReadString("base", "projectDirectory", ""), p.projectDirectory);
        QCOMPARE(ini.ReadString("options", "linkStatic", ""), QString("1"));
        QCOMPARE(ini.ReadString("version", "minor", ""), QString("1"));
        // The files section is rewritten in full: "stale.php" is gone and only the project's files
        // remain.
        QStringList files = ini.ReadSection("files");
        files.sort();
        QCOMPARE(files, (QStringList{"main.php", "page.html"}));
        // Each file's value is its type number, here ftHTML for the ".html" page.
        QCOMPARE(ini.ReadInteger("files", "page.html", -1), int(ftHTML));
        QCOMPARE(ini.ReadSection("libUse"), QStringList{"web"});
        QCOMPARE(ini.ReadSection("includeDirs"), QStringList{"/inc"});
        // An empty list still leaves an empty section.
        QVERIFY(ini.ReadSection("libDirs").isEmpty());

        // Names that differ only in letter case are different files and directories here.
        p.AddFile(p.projectDirectory + "/Main.php", true, false);
        p.includeDirs = {"/opt/Inc", "/opt/inc"};
        QVERIFY(p.WriteMakeFile());
        // Read back case-sensitively so the differently cased names appear as separate keys.
        const TIniFile cased(p.MakeFileName(), Qt::CaseSensitive);
        files = cased.ReadSection("files");
        files.sort();
        QCOMPARE(files, (QStringList{"Main.php", "main.php", "page.html"}));
        QCOMPARE(cased.ReadSection("includeDirs"), (QStringList{"/opt/Inc", "/opt/inc"}));

        // An unwritable place: false, and the project is unaffected.
        p.projectDirectory = root.File("no/such/dir");
        QVERIFY(!p.WriteMakeFile());
        QCOMPARE(p.projectName, QString("p"));
    }

    void resourceScriptFollowsTheIcon()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TProjectProp p;
        MakeProject(p, root, "p", "p", {});
        Touch(p.projectDirectory + "/app.ico");
        p.icon = "app.ico"; // relative: looked up in the project directory
        QVERIFY(p.SaveProject(false));
        // The script names the icon by its absolute path, one ICON line with a trailing newline.
        QCOMPARE(ReadAll(p.ResourceFileName()),
                 "1 ICON \"" + (p.projectDirectory + "/app.ico").toUtf8() + "\"\n");
        // Once the script exists, the short name is the full name.
        QCOMPARE(p.ShortResourceFileName(), p.ResourceFileName());

        // An icon path with a blank has no short form here: no script, and the one written
        // for the previous icon goes too.
        Touch(p.projectDirectory + "/my icon.ico");
        p.icon = p.projectDirectory + "/my icon.ico";
        // The script from the previous icon is still there just before the save.
        QVERIFY(QFileInfo::exists(p.ResourceFileName()));
        QVERIFY(p.SaveProject(false));
        QVERIFY(!QFileInfo::exists(p.ResourceFileName()));

        // A script placed by hand is removed too once the project has no icon.
        Touch(p.ResourceFileName());
        p.icon.clear();
        QVERIFY(p.SaveProject(false));
        QVERIFY(!QFileInfo::exists(p.ResourceFileName()));
    }

    // Reopening tags only the files changed since the tag file was written; a project where
    // most changed is tagged whole.
    void tagRefreshOnOpen_data()
    {
        QTest::addColumn<int>("fileCount");
        // Thresholds traced: 2 of 8 files newer (a quarter) still gives an update, 3 of 8 gives a
        // whole run.
        QTest::addColumn<int>("newer"); // how many files, from f50 on, are newer
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("99 files, one newer") << 99 << 1 << QStringList{"update:f50.php"};
        QTest::newRow("1000 files, two newer")
            << 1000 << 2 << QStringList{"update:f50.php,f51.php"};
        QTest::newRow("99 files, all older") << 99 << 0 << QStringList();
        QTest::newRow("8 files, a quarter newer") << 8 << 2 << QStringList{"update:f50.php,f51.php"};
        QTest::newRow("8 files, more than a quarter newer")
            << 8 << 3 << QStringList{"run:p.qvmak"};
    }
    void tagRefreshOnOpen()
    {
        QFETCH(int, fileCount);
        QFETCH(int, newer);
        QFETCH(QStringList, runs);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            TProjectProp made(&config);
            QStringList names;
            for (int i = 0; i < fileCount; ++i)
                names << QString("f%1.php").arg(fileCount > 50 ? i : i + 45);
            db = MakeProject(made, root, "p", "p", names);
            QVERIFY(made.SaveProject(false));
            for (const QString &n : names)
                Touch(made.projectDirectory + "/" + n, 200);
            // Sources at 200 s, tags at 100 s, and the newer sources at 10 s, so only those are
            // newer than the tag file.
            Touch(made.TagsFileName(), 100);
            for (int i = 50; i < 50 + newer; ++i)
                Touch(made.projectDirectory + QString("/f%1.php").arg(i), 10);
        }
        // Tagging is enabled only now, so making the project ran no tagging.
        config.tagsEnabled = true;
        QStringList log;
        TRecordingRun run(&log);
        TProjectProp p(&config);
        p.SetTagStore(std::make_unique<TRecordingStore>(&log));
        p.SetTaggingRun(&run);
        QVERIFY(p.OpenProject(db));
        // The first clear is the fresh start every open makes; a whole run clears the store.
        QStringList expected{"clear"};
        // Expected log: clear, a second clear only before a whole run, the runs, clear, then the
        // load; the "all older" row gives clear, clear, load.
        if (runs.value(0).startsWith("run:"))
            expected << "clear";
        expected << runs << "clear" << "load:p.tags@p";
        QCOMPARE(log, expected);
        // A successful refresh shows no dialog.
        QVERIFY(dialogs.Texts().isEmpty());
    }

    // A tag file that cannot be written leaves the project open, without new tags, and says
    // so once.
    void tagFileThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("oldTags"); // an older tag file is there
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("result"); // of the open: false when a re-tagging failed
        // With no tag file the open returns true and nothing is loaded; with a stale one the old
        // file is still loaded and the open returns false.
        QTest::newRow("no tag file yet")
            << false << QStringList{"clear", "clear", "run:p.qvmak"} << true;
        QTest::newRow("stale tag file kept")
            << true << QStringList{"clear", "clear", "run:p.qvmak", "clear", "load:p.tags@p"}
            << false;
    }
    void tagFileThatCannotBeWritten()
    {
        QFETCH(bool, oldTags);
        QFETCH(QStringList, log);
        QFETCH(bool, result);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            TProjectProp made(&config);
            db = MakeProject(made, root, "p", "p", {"a.php"});
            QVERIFY(made.SaveProject(false));
            // a.php at 10 s is newer than any old tag file at 100 s, so tagging is attempted.
            Touch(made.projectDirectory + "/a.php", 10);
            if (oldTags)
                Touch(made.TagsFileName(), 100);
        }
        config.tagsEnabled = true;
        QStringList seen;
        TFailingRun run(&seen);
        TProjectProp p(&config);
        p.SetTagStore(std::make_unique<TRecordingStore>(&seen));
        p.SetTaggingRun(&run);
        QCOMPARE(p.OpenProject(db), result);
        // The project stays open in both rows, whatever the return value.
        QVERIFY(p.isOpen);
        QCOMPARE(seen, log);
        // Exactly one message, though the run threw.
        QCOMPARE(dialogs.Texts(), QStringList{"Unable to tag project. Check project directory "
                                              "for write permission."});
    }

    void missingTagsThatCannotBeMadeAreReported()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        MakeProject(p, root, "p", "p", {"a.php"});
        QVERIFY(p.SaveProject(false));
        // With tagging disabled LoadTags is false, while TagProject(true) succeeds.
        QVERIFY(!p.LoadTags()); // tagging disabled
        QVERIFY(p.TagProject(true));
        config.tagsEnabled = true;
        QStringList log;
        TRecordingRun run(&log);
        // The run leaves no tags file and returns true.
        run.writes = false;
        p.SetTaggingRun(&run);
        QVERIFY(p.LoadTags());
        // One whole run is made for the absent tag file, and LoadTags still returns true.
        QCOMPARE(log, QStringList{"run:p.qvmak"});
        QCOMPARE(dialogs.Texts(), QStringList{"Unable to tag project. Check project directory "
                                              "for write permission."});
        // Without a tool wired in, the run reports failure and writes nothing.
        p.SetTaggingRun(nullptr);
        QVERIFY(!p.TagProject(false));
    }
};

// Runs the tests with a core application, without a GUI.
QTEST_GUILESS_MAIN(TestArtefacts)
#include "tst_artefacts.moc"
