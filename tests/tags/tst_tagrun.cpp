// The runs of the tags tool against the scripted fake: one file into a store, a whole
// project into its tag file with progress from the tool's ">>>" lines, and a tag file that
// cannot be written whole. Composer's files and the vendor store (with the real tool).
#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/progressdialog.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "tags/composer.h"
#include "tags/tagmanager.h"
#include "tags/vendortags.h"
#include "recordingprogress.h"
#include "testroot.h"

#include <QDir>
#include <QDirIterator>
#include <QThreadPool>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QString QualifiedName(const TTagManager &store, int position)
{
    const TSourceTag tag = store.Tags(position);
    QString name = tag.Namespace.isEmpty() ? QString() : tag.Namespace + QLatin1Char('\\');
    if (!tag.Scope.isEmpty() && tag.Kind != tagClass)
        name += tag.Scope + QLatin1String("::");
    return name + tag.Name;
}

} // namespace

class TestTagRun : public QObject {
    Q_OBJECT
private slots:
    void tagFile_data();
    void tagFile();
    void tagFileInTheBackground_data();
    void tagFileInTheBackground();
    void tagProjectWritesFileAndProgress();
    void tagFileWriteFailureKeepsTheOldFile();
    void updateTagsOnlyTheChangedFiles();
    void composerPackages_data();
    void composerPackages();
    void autoloadCandidates_data();
    void autoloadCandidates();
    void composerRootAndVendorPlan();
    void vendorStoreTagsChangedPackagesOnly();
    void vendorRunLoadsInTheBackground_data();
    void vendorRunLoadsInTheBackground();
};

void TestTagRun::tagFile_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lang");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("tags");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("args"); // recorded arguments, "|" between, or "-" for no run

    const QString tagLine = QStringLiteral("outln f\\t%1\\t1;\\\"\\tf\n");
    QTest::newRow("clean") << tagLine << "a.php" << 0 << false << 1 << 0 << "%1/a.php";
    QTest::newRow("php 5 flag") << tagLine << "a.php" << 1 << false << 1 << 0 << "-5|%1/a.php";
    QTest::newRow("recognised error")
        << tagLine + "errln %1/a.php:3: syntax error -- near line 3\n" << "a.php" << 0 << true
        << 1 << 0 << "%1/a.php";
    QTest::newRow("unrecognised error output is shown") << "errln boom\n" << "a.php" << 0
                                                        << false << 0 << 1 << "%1/a.php";
    QTest::newRow("extension not compiled") << tagLine << "a.txt" << 0 << false << 0 << 0 << "-";
    QTest::newRow("inc when listed") << tagLine << "a.inc" << 0 << false << 1 << 0
                                     << "%1/a.inc";
}

void TestTagRun::tagFile()
{
    QFETCH(QString, script);
    QFETCH(QString, file);
    QFETCH(int, lang);
    QFETCH(bool, result);
    QFETCH(int, tags);
    QFETCH(int, messages);
    QFETCH(QString, args);
    TTestRoot root;
    TScriptedDialogs dialogs;
    const QString dir = QDir::cleanPath(root.Path());
    const QString path = dir + QLatin1Char('/') + file;
    WriteAll(path, "<?php\n");
    WriteAll(root.File(QStringLiteral("script")), script.arg(path).toUtf8());
    qputenv("QV_FAKE_SCRIPT", root.File(QStringLiteral("script")).toUtf8());
    qputenv("QV_FAKE_RECORD", root.File(QStringLiteral("record")).toUtf8());
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_FAKE_TOOL);
    config.tagsEnabled = true;
    config.phpExtensions = QStringList{QStringLiteral("php"), QStringLiteral("inc")};
    TTagManager store;
    store.SetConfig(&config);
    TErrorTable errors;
    const QString real = dir + QStringLiteral("/real.php");
    QCOMPARE(store.TagFile(path, lang, errors, false, real), result);
    QCOMPARE(store.Count(), tags);
    if (tags)
        QCOMPARE(store.Tags(0).FileName, real);
    QCOMPARE(dialogs.Count(), messages);
    const QStringList recorded = QString::fromUtf8(ReadAll(root.File(QStringLiteral("record"))))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (args == QLatin1String("-")) {
        QVERIFY(recorded.isEmpty());
    } else {
        // The quotes group the path; the tool receives it without them.
        QCOMPARE(recorded.mid(1), args.arg(dir).split(QLatin1Char('|')));
    }
    qunsetenv("QV_FAKE_SCRIPT");
    qunsetenv("QV_FAKE_RECORD");
}

// The same runs without waiting: the tool goes on while the event loop does, and its output
// fills the store as the waiting run's does.
void TestTagRun::tagFileInTheBackground_data()
{
    tagFile_data();
}

void TestTagRun::tagFileInTheBackground()
{
    QFETCH(QString, script);
    QFETCH(QString, file);
    QFETCH(int, lang);
    QFETCH(bool, result);
    QFETCH(int, tags);
    QFETCH(int, messages);
    QFETCH(QString, args);
    TTestRoot root;
    TScriptedDialogs dialogs;
    const QString dir = QDir::cleanPath(root.Path());
    const QString path = dir + QLatin1Char('/') + file;
    WriteAll(path, "<?php\n");
    WriteAll(root.File(QStringLiteral("script")), script.arg(path).toUtf8());
    qputenv("QV_FAKE_SCRIPT", root.File(QStringLiteral("script")).toUtf8());
    qputenv("QV_FAKE_RECORD", root.File(QStringLiteral("record")).toUtf8());
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_FAKE_TOOL);
    config.tagsEnabled = true;
    config.phpExtensions = QStringList{QStringLiteral("php"), QStringLiteral("inc")};
    TTagManager store;
    TErrorTable errors;
    const QString real = dir + QStringLiteral("/real.php");
    int finished = 0;
    {
        TTagFileJob job(&config);
        const bool started = job.Start(path, lang, [&finished] { ++finished; });
        QCOMPARE(started, args != QLatin1String("-"));
        if (started) {
            QTRY_COMPARE(finished, 1);
            QVERIFY(!job.Running());
            QCOMPARE(job.Finish(store, errors, real), result);
        }
    }
    QCOMPARE(finished, args == QLatin1String("-") ? 0 : 1);
    QCOMPARE(store.Count(), tags);
    if (tags)
        QCOMPARE(store.Tags(0).FileName, real);
    QCOMPARE(dialogs.Count(), messages);
    if (messages) // what the waiting run shows: the command line first
        QVERIFY(dialogs.Texts().constFirst().startsWith(QStringLiteral(QV_FAKE_TOOL " \"")));
    const QStringList recorded = QString::fromUtf8(ReadAll(root.File(QStringLiteral("record"))))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (args == QLatin1String("-"))
        QVERIFY(recorded.isEmpty());
    else
        QCOMPARE(recorded.mid(1), args.arg(dir).split(QLatin1Char('|')));
    qunsetenv("QV_FAKE_SCRIPT");
    qunsetenv("QV_FAKE_RECORD");
}

void TestTagRun::tagProjectWritesFileAndProgress()
{
    TTestRoot root;
    TScriptedDialogs dialogs;
    TRecordingProgress progress;
    SetProgressDialog(&progress);
    const QString dir = QDir::cleanPath(root.Path());
    WriteAll(root.File(QStringLiteral("script")),
             "errln >>> # 40\nerrln >>> a.php\nerrln >>>  b.php\nerrln >>>\n"
             "outln A\\t/p/a.php\\t1;\\\"\\tc\n"
             "errln " + dir.toUtf8() + "/b.php:4: bad token -- near line 4\n");
    qputenv("QV_FAKE_SCRIPT", root.File(QStringLiteral("script")).toUtf8());
    qputenv("QV_FAKE_RECORD", root.File(QStringLiteral("record")).toUtf8());
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_FAKE_TOOL);
    TProjectTaggingRun run(&config);
    TErrorTable errors;
    const QString before = QDir::currentPath();
    QVERIFY(run.Run(dir + QStringLiteral("/shop.qvmak"), dir, errors, dir + "/shop.tags"));
    QCOMPARE(QDir::currentPath(), before);
    // The file with an error goes on record first, in a line every reader skips.
    QCOMPARE(ReadAll(dir + "/shop.tags"),
             "!_QV_SYNTAX_ERROR\t" + dir.toUtf8() + "/b.php\t4\tbad token\n"
             "A\t/p/a.php\t1;\"\tc\n");
    QCOMPARE(errors.Count(), 1);
    QVERIFY(QFile::copy(dir + "/shop.tags", dir + "/first.tags"));
    QCOMPARE(progress.captions, QStringList{QStringLiteral("Tagging project...")});
    QCOMPARE(progress.maximum, 41);
    QCOMPARE(progress.position, 4); // the announcement and three file lines
    QVERIFY(progress.visible);      // the load that follows hides it
    const QStringList recorded =
        QString::fromUtf8(ReadAll(root.File(QStringLiteral("record")))).split(QLatin1Char('\n'));
    QCOMPARE(QDir(recorded[0]).canonicalPath(), QDir(dir).canonicalPath());
    QCOMPARE(recorded.mid(1, 5), (QStringList{"-p", "--limit-defs", "3", "-m",
                                              dir + "/shop.qvmak"}));
    // No tool output at all: an empty tag file and no errors.
    WriteAll(root.File(QStringLiteral("script")), "exit 0\n");
    QVERIFY(!run.Run(dir + "/shop.qvmak", dir, errors, dir + "/shop.tags"));
    QCOMPARE(ReadAll(dir + "/shop.tags"), QByteArray());
    SetProgressDialog(nullptr);
    // The store that loads the first tag file knows the error, by the file's full name.
    TTagManager loaded;
    loaded.LoadTagFile(dir + "/first.tags", dir);
    QCOMPARE(loaded.Count(), 1);
    TErrorData recordedError;
    QVERIFY(loaded.FileError(dir + "/b.php", recordedError));
    QCOMPARE(recordedError.Line, 4);
    QCOMPARE(recordedError.Msg, QStringLiteral("bad token"));
    QVERIFY(!loaded.FileError(QStringLiteral("/p/a.php"), recordedError));
    qunsetenv("QV_FAKE_SCRIPT");
    qunsetenv("QV_FAKE_RECORD");
}

// With the real tool: an update over the changed files gives the tags and errors a whole run
// gives, in place of the changed files' old lines; the other files' lines are not touched.
void TestTagRun::updateTagsOnlyTheChangedFiles()
{
    TTestRoot root;
    TScriptedDialogs dialogs;
    const QString dir = QDir::cleanPath(root.Path());
    QDir().mkpath(dir + "/sub");
    WriteAll(dir + "/a.php", "<?php\nfunction alpha() {}\n");
    WriteAll(dir + "/sub/b.php", "<?php\nclass Beta { function run() {} }\n");
    WriteAll(dir + "/Sub.php", "<?php\nfunction broken( {\n");
    WriteAll(dir + "/sub.php", "<?php\nfunction lower() {}\n");
    WriteAll(dir + "/p.qvmak", "[base]\nprojectDirectory=" + dir.toUtf8()
                                   + "\n[files]\na.php=0\nsub/b.php=0\nSub.php=0\nsub.php=0\n");
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
    TProjectTaggingRun run(&config);
    TErrorTable errors;
    QVERIFY(run.Run(dir + "/p.qvmak", dir, errors, dir + "/p.tags"));
    const QByteArray first = ReadAll(dir + "/p.tags");
    QVERIFY(first.contains("!_QV_SYNTAX_ERROR\tSub.php\t"));
    auto sortedLines = [](const QByteArray &text) {
        QList<QByteArray> lines = text.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // Nothing changed: the same lines, the recorded error kept.
    QVERIFY(run.Update(dir, {}, errors, dir + "/p.tags"));
    QCOMPARE(sortedLines(ReadAll(dir + "/p.tags")), sortedLines(first));
    QCOMPARE(errors.Count(), 1);

    // b.php gains a method, Sub.php is mended and lower() in sub.php (another file than
    // Sub.php) is renamed: the result is what a whole run now writes.
    WriteAll(dir + "/sub/b.php", "<?php\nclass Beta { function run() {} function stop() {} }\n");
    WriteAll(dir + "/Sub.php", "<?php\nfunction mended() {}\n");
    WriteAll(dir + "/sub.php", "<?php\nfunction lowered() {}\n");
    const QByteArray untouched = ReadAll(dir + "/p.tags");
    QVERIFY(!run.Update(dir, {"sub/b.php", "Sub.php"}, errors, dir + "/p.tags"));
    QCOMPARE(errors.Count(), 0);
    QByteArray updated = ReadAll(dir + "/p.tags");
    QVERIFY(updated.contains("\tsub.php\t") && updated.contains("lower\t"));
    QVERIFY(!updated.contains("lowered"));
    QVERIFY(run.Update(dir, {"sub.php"}, errors, dir + "/p.tags") == false);
    QVERIFY(!run.Run(dir + "/p.qvmak", dir, errors, dir + "/whole.tags"));
    QCOMPARE(sortedLines(ReadAll(dir + "/p.tags")), sortedLines(ReadAll(dir + "/whole.tags")));
    QVERIFY(untouched != ReadAll(dir + "/p.tags"));

    // A file broken since: its error is recorded as a whole run records it.
    WriteAll(dir + "/a.php", "<?php\nfunction alpha( {\n");
    QVERIFY(run.Update(dir, {"a.php"}, errors, dir + "/p.tags"));
    QVERIFY(run.Run(dir + "/p.qvmak", dir, errors, dir + "/whole.tags"));
    QCOMPARE(sortedLines(ReadAll(dir + "/p.tags")), sortedLines(ReadAll(dir + "/whole.tags")));
    QCOMPARE(errors.Count(), 1);
    // No tag file to update: said, and nothing written.
    QVERIFY_THROWS_EXCEPTION(EFileError, run.Update(dir, {"a.php"}, errors, dir + "/none.tags"));
    QVERIFY(!QFileInfo::exists(dir + "/none.tags"));
    QVERIFY(dialogs.Texts().isEmpty());
}

namespace {

// Limits the size of the files this process writes, as a full disk would: writes past the
// limit fail (the signal that would end the process is ignored meanwhile).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

void TestTagRun::tagFileWriteFailureKeepsTheOldFile()
{
    TTestRoot root;
    TScriptedDialogs dialogs;
    const QString dir = QDir::cleanPath(root.Path());
    const QString tags = dir + QStringLiteral("/shop.tags");
    const QByteArray old = "Old\t/p/old.php\t1;\"\tc\n";
    WriteAll(tags, old);
    // The writer this run relies on must itself see a short write; until it does, nothing
    // here can tell a whole file from a cut one.
    {
        TFileSizeLimit limit(100);
        bool detected = false;
        try {
            FileIO::WriteFileAtomic(dir + QStringLiteral("/probe"), QByteArray(1000, 'x'));
        } catch (const EFileError &) {
            detected = true;
        }
        if (!detected)
            QSKIP("the atomic writer does not yet detect a write cut short");
    }
    WriteAll(root.File(QStringLiteral("script")),
             "repeat 50 outln Cart\\t/p/cart.php\\t1;\\\"\\tc\n");
    qputenv("QV_FAKE_SCRIPT", root.File(QStringLiteral("script")).toUtf8());
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_FAKE_TOOL);
    TProjectTaggingRun run(&config);
    TErrorTable errors;
    bool failed = false;
    {
        TFileSizeLimit limit(100);
        try {
            run.Run(dir + QStringLiteral("/shop.qvmak"), dir, errors, tags);
        } catch (const EFileError &) {
            failed = true;
        }
    }
    qunsetenv("QV_FAKE_SCRIPT");
    QVERIFY(failed);
    QCOMPARE(ReadAll(tags), old);
    // Without the limit the same run writes the whole file.
    qputenv("QV_FAKE_SCRIPT", root.File(QStringLiteral("script")).toUtf8());
    run.Run(dir + QStringLiteral("/shop.qvmak"), dir, errors, tags);
    qunsetenv("QV_FAKE_SCRIPT");
    QCOMPARE(ReadAll(tags).count('\n'), 50);
}

// installed.json in both of Composer's forms: each package's name, version, directory (from
// "install-path", else vendor/NAME) and autoload rules, paths made absolute.
void TestTagRun::composerPackages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("packages"); // name@version dir [psr-4 prefix=dirs] ... per line

    QTest::newRow("packages object with install paths")
        << QByteArray(R"({"packages": [
            {"name": "illuminate/support", "version": "v10.1.0",
             "install-path": "../illuminate/support",
             "autoload": {"psr-4": {"Illuminate\\Support\\": ""}, "files": ["helpers.php"]}},
            {"name": "psr/log", "version": "3.0.0", "install-path": "../psr/log",
             "autoload": {"psr-4": {"Psr\\Log\\": ["src/", "more"]}}}
            ], "dev": true})")
        << true
        << "illuminate/support@v10.1.0 /p/vendor/illuminate/support "
           "psr4:Illuminate\\Support\\=/p/vendor/illuminate/support "
           "files:/p/vendor/illuminate/support/helpers.php\n"
           "psr/log@3.0.0 /p/vendor/psr/log "
           "psr4:Psr\\Log\\=/p/vendor/psr/log/src,/p/vendor/psr/log/more";
    QTest::newRow("a list, as older Composer wrote it")
        << QByteArray(R"([{"name": "twig/twig", "version": "v1.44.0",
             "autoload": {"psr-0": {"Twig_": "lib/"}, "classmap": ["extra/", "One.php"]}},
             {"version": "1.0"}, 7])")
        << true
        << "twig/twig@v1.44.0 /p/vendor/twig/twig psr0:Twig_=/p/vendor/twig/twig/lib "
           "classmap:/p/vendor/twig/twig/extra,/p/vendor/twig/twig/One.php";
    QTest::newRow("not JSON") << QByteArray("{\"packages\": [") << false << "";
    QTest::newRow("an install path may not leave the project")
        << QByteArray(R"({"packages": [{"name": "a/b", "version": "1", "install-path": "/etc"},
             {"name": "c/d", "version": "1", "install-path": "../../../../etc"},
             {"name": "e/f", "version": "1", "install-path": "../../packages/f"}]})")
        << true << "e/f@1 /p/packages/f";
}

void TestTagRun::composerPackages()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QList<TComposerPackage> packages;
    QString error;
    QCOMPARE(ReadInstalledPackages(json, QStringLiteral("/p/vendor/composer"), packages, &error),
             ok);
    QCOMPARE(error.isEmpty(), ok);
    QStringList lines;
    for (const TComposerPackage &p : packages) {
        QStringList parts{p.name + "@" + p.version, p.dir};
        for (const auto &[prefix, dirs] : p.autoload.psr4)
            parts << "psr4:" + prefix + "=" + dirs.join(',');
        for (const auto &[prefix, dirs] : p.autoload.psr0)
            parts << "psr0:" + prefix + "=" + dirs.join(',');
        if (!p.autoload.classmap.isEmpty())
            parts << "classmap:" + p.autoload.classmap.join(',');
        if (!p.autoload.files.isEmpty())
            parts << "files:" + p.autoload.files.join(',');
        lines << parts.join(' ');
    }
    QTEST(lines.join('\n'), "packages");
}

void TestTagRun::autoloadCandidates_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("psr-4, the longest prefix first")
        << "Illuminate\\Support\\Facades\\Route"
        << QStringList{"/v/facades/Route.php", "/v/support/Facades/Route.php",
                       "/v/fallback/Illuminate/Support/Facades/Route.php"};
    QTest::newRow("psr-4 prefixes are whole namespaces")
        << "Illuminate\\SupportX\\A" << QStringList{"/v/fallback/Illuminate/SupportX/A.php"};
    // psr-4 with its fallback first, then psr-0, as the class loader looks.
    QTest::newRow("psr-0 with underscores") << "Twig_Node_Expr"
                                            << QStringList{"/v/fallback/Twig_Node_Expr.php",
                                                           "/v/twig/Twig/Node/Expr.php"};
    QTest::newRow("psr-0 with a namespace") << "Old\\Lib_Thing"
                                            << QStringList{"/v/fallback/Old/Lib_Thing.php",
                                                           "/v/old/Old/Lib/Thing.php"};
    QTest::newRow("a leading backslash") << "\\Twig_A" << QStringList{"/v/fallback/Twig_A.php",
                                                                    "/v/twig/Twig/A.php"};
    QTest::newRow("no name") << "" << QStringList{};
}

void TestTagRun::autoloadCandidates()
{
    QFETCH(QString, cls);
    TAutoload autoload;
    autoload.psr4 = {{"Illuminate\\Support\\", {"/v/support"}},
                     {"Illuminate\\Support\\Facades\\", {"/v/facades"}},
                     {"", {"/v/fallback"}}};
    autoload.psr0 = {{"Twig_", {"/v/twig"}}, {"Old\\", {"/v/old"}}};
    QTEST(AutoloadCandidates(autoload, cls), "files");
}

// The root is the nearest directory with both files; a package is tagged again only when its
// version changed, and a package that is gone loses its tags.
void TestTagRun::composerRootAndVendorPlan()
{
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    QDir().mkpath(dir + "/app/vendor/composer");
    QDir().mkpath(dir + "/app/src/Http");
    QDir().mkpath(dir + "/half");
    WriteAll(dir + "/app/composer.json", "{}");
    WriteAll(dir + "/app/vendor/composer/installed.json", "[]");
    WriteAll(dir + "/half/composer.json", "{}");
    QCOMPARE(FindComposerRoot(dir + "/app/src/Http"), dir + "/app");
    QCOMPARE(FindComposerRoot(dir + "/app"), dir + "/app");
    QCOMPARE(FindComposerRoot(dir + "/half"), QString());

    QList<TComposerPackage> packages(3);
    packages[0].name = "a/one";
    packages[0].version = "1.0";
    packages[1].name = "b/two";
    packages[1].version = "2.1";
    packages[2].name = "c/new";
    packages[2].version = "0.1";
    const QHash<QString, QString> tagged{{"a/one", "1.0"}, {"b/two", "2.0"}, {"d/gone", "3"}};
    const TVendorPlan plan = PlanVendorTagging(packages, tagged);
    QCOMPARE(plan.retag, (QList<int>{1, 2}));
    QCOMPARE(plan.drop, QStringList{"d/gone"});
}

// The vendor store through the real tool: packages are tagged from their autoload roots into
// tag files of their own; a second update tags only the package whose version changed and
// drops the one that is gone.
void TestTagRun::vendorStoreTagsChangedPackagesOnly()
{
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    const QString app = dir + "/app";
    QDir().mkpath(app + "/vendor/composer");
    QDir().mkpath(app + "/vendor/acme/log/src/Sub");
    QDir().mkpath(app + "/vendor/acme/util");
    WriteAll(app + "/composer.json", "{}");
    WriteAll(app + "/vendor/acme/log/src/Logger.php",
             "<?php\nnamespace Acme\\Log;\nclass Logger { public function write($m) {} }\n");
    WriteAll(app + "/vendor/acme/log/src/Sub/Level.php",
             "<?php\nnamespace Acme\\Log\\Sub;\nclass Level {}\n");
    WriteAll(app + "/vendor/acme/log/README.md", "class NotCode {}\n");
    WriteAll(app + "/vendor/acme/util/helpers.php", "<?php\nfunction acme_helper() {}\n");
    auto installed = [&](const QByteArray &logVersion, bool withUtil) {
        QByteArray json = R"({"packages": [{"name": "acme/log", "version": ")" + logVersion
                          + R"(", "install-path": "../acme/log",
                             "autoload": {"psr-4": {"Acme\\Log\\": "src/"}}})";
        if (withUtil)
            json += R"(, {"name": "acme/util", "version": "1.0", "install-path": "../acme/util",
                         "autoload": {"files": ["helpers.php"]}})";
        WriteAll(app + "/vendor/composer/installed.json", json + "]}");
    };
    installed("1.0", true);
    TVendorTags vendor(QStringLiteral(QV_BIN_DIR "/qmttags"), dir + "/cache");
    TTagManager store;
    QString error;
    QVERIFY2(vendor.Update(app + "/vendor/..", store, &error), qPrintable(error));
    QCOMPARE(vendor.LastTagged(), (QStringList{"acme/log", "acme/util"}));
    QStringList names;
    for (int i = 0; i < store.Count(); ++i)
        names << QualifiedName(store, i);
    names.sort();
    QCOMPARE(names, (QStringList{"Acme\\Log\\Logger", "Acme\\Log\\Logger::write",
                                 "Acme\\Log\\Sub\\Level", "acme_helper"}));
    TTagResults found;
    store.Find(QStringLiteral("Logger"), {tagClass}, found);
    QCOMPARE(found.size(), 1);
    QCOMPARE(store.Tags(found[0]).FileName, app + "/vendor/acme/log/src/Logger.php");

    // Same versions: nothing is tagged again, even though a file changed, and the index of
    // what is tagged is left as it was (writing it waits for the disk).
    WriteAll(app + "/vendor/acme/log/src/Logger.php",
             "<?php\nnamespace Acme\\Log;\nclass Journal {}\n");
    QDirIterator indexes(dir + "/cache", {"index.json"}, QDir::Files,
                         QDirIterator::Subdirectories);
    QVERIFY(indexes.hasNext());
    const QString index = indexes.next();
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    {
        QFile f(index);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY(vendor.Update(app, store, &error));
    QCOMPARE(vendor.LastTagged(), QStringList());
    QCOMPARE(QFileInfo(index).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QVERIFY(store.Find(QStringLiteral("Logger"), {tagClass}, found));
    // A new version of one, the other removed.
    installed("1.1", false);
    QVERIFY(vendor.Update(app, store, &error));
    QCOMPARE(vendor.LastTagged(), QStringList{"acme/log"});
    TTagResults none;
    QVERIFY(!store.Find(QStringLiteral("Logger"), {tagClass}, none));
    QVERIFY(!store.Find(QStringLiteral("acme_helper"), {tagAny}, none));
    QVERIFY(store.Find(QStringLiteral("Journal"), {tagClass}, none));
    // A project without Composer's files has no vendor store.
    QVERIFY(!vendor.Update(dir, store, &error));
    QCOMPARE(store.Count(), 0);
}

// A run reads the packages' tag files on another thread: the store keeps what it held until
// the whole load is taken over in one step, a reader that asks meanwhile waits for it, and a
// Clear, another Start or the run's end drops it. Packages the tool still has to tag are
// tagged and end up in the store.
void TestTagRun::vendorRunLoadsInTheBackground_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("names"); // the store's symbols at the end
    QTest::addColumn<int>("minChanges");    // storeChanged signals
    QTest::addColumn<int>("maxChanges");
    QTest::addColumn<int>("finishes");

    const QStringList all{"Acme\\Log\\Logger", "Acme\\Log\\Logger::write",
                          "Acme\\Log\\Sub\\Level", "acme_helper"};
    QTest::newRow("taken over from the event loop") << "nothing" << all << 1 << 1 << 1;
    QTest::newRow("a reader waits for it") << "wait" << all << 1 << 1 << 1;
    QTest::newRow("cleared while loading") << "clear" << QStringList() << 1 << 1 << 0;
    QTest::newRow("started again while loading") << "restart" << all << 1 << 1 << 1;
    QTest::newRow("run gone while loading") << "destroy" << QStringList{"old"} << 0 << 0 << 0;
    // The first load (acme/util) may arrive before the tool is done with acme/log or be
    // dropped by the load that follows it.
    QTest::newRow("a package still to tag")
        << "retag" << QStringList{"Acme\\Log\\Journal", "Acme\\Log\\Sub\\Level", "acme_helper"}
        << 1 << 2 << 1;
}

void TestTagRun::vendorRunLoadsInTheBackground()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, names);
    QFETCH(int, minChanges);
    QFETCH(int, maxChanges);
    QFETCH(int, finishes);
    TTestRoot root;
    TScriptedDialogs dialogs;
    const QString dir = QDir::cleanPath(root.Path());
    const QString app = dir + "/app";
    const QString tool = QStringLiteral(QV_BIN_DIR "/qmttags");
    QDir().mkpath(app + "/vendor/composer");
    QDir().mkpath(app + "/vendor/acme/log/src/Sub");
    QDir().mkpath(app + "/vendor/acme/util");
    WriteAll(app + "/composer.json", "{}");
    WriteAll(app + "/vendor/acme/log/src/Logger.php",
             "<?php\nnamespace Acme\\Log;\nclass Logger { public function write($m) {} }\n");
    WriteAll(app + "/vendor/acme/log/src/Sub/Level.php",
             "<?php\nnamespace Acme\\Log\\Sub;\nclass Level {}\n");
    WriteAll(app + "/vendor/acme/util/helpers.php", "<?php\nfunction acme_helper() {}\n");
    auto installed = [&](const QByteArray &logVersion) {
        WriteAll(app + "/vendor/composer/installed.json",
                 R"({"packages": [{"name": "acme/log", "version": ")" + logVersion
                     + R"(", "install-path": "../acme/log",
                          "autoload": {"psr-4": {"Acme\\Log\\": "src/"}}},
                        {"name": "acme/util", "version": "1.0", "install-path": "../acme/util",
                         "autoload": {"files": ["helpers.php"]}}]})");
    };
    installed("1.0");
    {
        // Both packages tagged before, as by an earlier opening.
        TTagManager scratch;
        QString error;
        QVERIFY2(TVendorTags(tool, dir + "/cache").Update(app, scratch, &error),
                 qPrintable(error));
    }
    if (meanwhile == QLatin1String("retag")) {
        WriteAll(app + "/vendor/acme/log/src/Logger.php",
                 "<?php\nnamespace Acme\\Log;\nclass Journal {}\n");
        installed("1.1");
    }
    auto symbols = [](const TTagManager &store) {
        QStringList out;
        for (int i = 0; i < store.Count(); ++i)
            if (store.IsTag(i))
                out << QualifiedName(store, i);
        out.sort();
        return out;
    };

    TTagManager store;
    QStringList old{"old\t/elsewhere/old.php\t1;\"\tf"};
    store.ParseTags(old, QString(), QString());
    auto run = std::make_unique<TVendorTagRun>(store);
    int changes = 0, finished = 0;
    QStringList seen; // what the store held at each change
    QObject::connect(run.get(), &TVendorTagRun::storeChanged, [&] {
        ++changes;
        QVERIFY(!store.Loading());
        seen << symbols(store).join(QLatin1Char(','));
    });
    QObject::connect(run.get(), &TVendorTagRun::finished, [&] { ++finished; });
    QVERIFY(run->Start(tool, dir + "/cache", app));
    // Nothing of the load is in the store before it is taken over whole.
    QVERIFY(store.Loading());
    QVERIFY(run->Running());
    QCOMPARE(symbols(store), QStringList{"old"});
    QCOMPARE(changes, 0);
    QCOMPARE(finished, 0);
    if (meanwhile == QLatin1String("wait")) {
        store.WaitForLoad();
        QCOMPARE(symbols(store), names);
        QCOMPARE(changes, 0); // told from the event loop, after the reader's work
    } else if (meanwhile == QLatin1String("clear")) {
        run->Clear();
        QVERIFY(!store.Loading());
        QVERIFY(!run->Running());
    } else if (meanwhile == QLatin1String("restart")) {
        QVERIFY(run->Start(tool, dir + "/cache", app));
        QVERIFY(store.Loading());
    } else if (meanwhile == QLatin1String("destroy")) {
        run.reset();
        QVERIFY(!store.Loading());
    }
    if (run)
        QTRY_VERIFY_WITH_TIMEOUT(!run->Running(), 20000);
    // Whatever a dropped load would still send back has come and gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!store.Loading());
    QCOMPARE(symbols(store), names);
    QVERIFY2(changes >= minChanges && changes <= maxChanges, qPrintable(QString::number(changes)));
    QCOMPARE(finished, finishes);
    if (changes > 0)
        QCOMPARE(seen.last(), names.join(QLatin1Char(',')));
    if (meanwhile == QLatin1String("retag"))
        QCOMPARE(run->Tagged(), QStringList{"acme/log"});
    QCOMPARE(dialogs.Count(), 0);
}

QTEST_GUILESS_MAIN(TestTagRun)
#include "tst_tagrun.moc"
