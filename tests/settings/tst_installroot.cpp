// Tests of the installation-root lookup (environment, user setting, executable directory), of
// where each user's settings live and how that folder is first filled from the installation,
// and of the recent-file list logic.
#include "settings/installroot.h"
#include "settings/recentlist.h"

#include "common/inifile.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The facts of one row: the folders listed in writable are the ones the user may keep files in.
TInstallFacts Facts(const QString &env, const QString &stored, const QString &exe,
                    const QString &xdg, const QString &home, const QStringList &writable)
{
    TInstallFacts facts;
    facts.environmentRoot = env;
    facts.storedRoot = stored;
    facts.executableDir = exe;
    facts.xdgConfigHome = xdg;
    facts.home = home;
    // The list is captured by value, so the predicate stays valid after Facts returns. Matching is
    // by exact string, so the rows list each writable folder with its trailing delimiter, the form
    // the resolver asks about.
    facts.mayKeepSettingsIn = [writable](const QString &dir) { return writable.contains(dir); };
    return facts;
}

// An installation root and a user's settings folder apart from it, both private to the test.
struct TSeedPlaces {
    // Declared before places so the temporary folder exists before the constructor body builds
    // paths in it; it and everything under it are removed when the object goes.
    QTemporaryDir dir;
    TInstallPlaces places;
    TSeedPlaces()
    {
        // Root and settings paths end in '/', so Root() and User() append a bare name. Only the
        // root is created; the settings folder is left absent so seeding must make it.
        places.root = dir.filePath("usr/lib/quorvant-studio") + '/';
        // The executable folder is the root itself, so installed files are looked up in one place
        // only.
        places.executableDir = places.root;
        places.settingsDir = dir.filePath("home/ann/.config/quorvant-studio") + '/';
        QDir().mkpath(places.root);
    }
    QString Root(const QString &name) const { return places.root + name; }
    QString User(const QString &name) const { return places.settingsDir + name; }
};

// Returns the permission bits including the setuid, setgid and sticky bits (mask 07777), or -1
// when stat fails, so a missing path never equals an expected mode such as 0700.
int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestInstallRoot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void environment_data();
    void environment();
    void userSetting();
    void executableDirectory();
    void places_data();
    void places();
    void settingsDirFromTheEnvironment_data();
    void settingsDirFromTheEnvironment();
    void mayKeepSettingsIn_data();
    void mayKeepSettingsIn();
    void installedFilesBesideTheExecutable();
    void seed_data();
    void seed();
    void seedCopiesOnceAndNeverOverwrites();
    void seedLeavesLinksAndFolders();
    void seedPointsAtTheUsersCompilerConfiguration_data();
    void seedPointsAtTheUsersCompilerConfiguration();
    void seedMakesAPrivateFolder();
    void seedDoesNothingWhenSettingsAreInTheRoot();
    void seedFailureIsReported();
    void recentListAdd();
    void recentListTrimsToTen();
    void recentListIndexOutside();
    void recentListCase();

private:
    // A private configuration home kept for the whole run, so every QSettings object and every
    // test that restores the XDG variable points at the same folder.
    QTemporaryDir m_config;
};

void TestInstallRoot::initTestCase()
{
    // The user-setting fallback must read a private configuration, not the tester's.
    QVERIFY(m_config.isValid());
    // Set before any QSettings object is made, because on Unix QSettings places its files under
    // this folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // A value inherited from the shell would take priority over every row below, so it is cleared
    // first.
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::environment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // A trailing delimiter is added exactly once, and a relative value stays relative rather than
    // being made absolute.
    QTest::newRow("no delimiter") << "/opt/qmt" << "/opt/qmt/";
    QTest::newRow("delimiter") << "/opt/qmt/" << "/opt/qmt/";
    QTest::newRow("relative") << "inst" << "inst/";
}

void TestInstallRoot::environment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    qputenv("QUORVANT_ROOT", value.toUtf8());
    QCOMPARE(GetInstallRoot(), expected);
    // Cleared after the row so the stored-key and executable-folder fallbacks can be reached by
    // later tests.
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::userSetting()
{
    {
        // Same organization and application names as the code under test, so this writes the key
        // it reads.
        QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
        user.setValue(QStringLiteral("2.1/root"), QStringLiteral("/srv/quorvant"));
        // Forces the value to disk before GetInstallRoot opens its own QSettings.
        user.sync();
        // Proves the write landed in the private configuration and not the tester's real one.
        QVERIFY(user.fileName().startsWith(m_config.path()));
    }
    // The stored value also gets the trailing delimiter.
    QCOMPARE(GetInstallRoot(), QString("/srv/quorvant/"));
    // The environment comes first.
    qputenv("QUORVANT_ROOT", "/env/root");
    QCOMPARE(GetInstallRoot(), QString("/env/root/"));
    qunsetenv("QUORVANT_ROOT");
    {
        QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
        // An empty value stands for no stored root, leaving executableDirectory to reach the last
        // fallback.
        user.setValue(QStringLiteral("2.1/root"), QString());
        user.sync();
    }
}

void TestInstallRoot::executableDirectory()
{
    // An empty variable counts as absent.
    qputenv("QUORVANT_ROOT", "");
    // With the variable empty and the stored key empty, the root falls back to the folder of the
    // running binary plus '/'.
    const QString root = GetInstallRoot();
    QCOMPARE(root, QCoreApplication::applicationDirPath() + '/');
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Confirms that folder really holds this test binary.
    QVERIFY(QFileInfo::exists(root + self));
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::places_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QStringList>("writable");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("settings");
    // Written without a delimiter so the rows check that one is added to the root.
    const QString pkg = "/usr/lib/quorvant-studio";
    // Root order is environment, then stored key, then executable folder. Settings go in the root
    // when it is writable, otherwise under an absolute XDG folder, otherwise under the home's
    // .config folder.
    QTest::newRow("writable executable folder")
        << "" << "" << "/opt/qs" << "" << "/home/ann" << QStringList{"/opt/qs/"} << "/opt/qs/"
        << "/opt/qs/";
    QTest::newRow("read-only executable folder, XDG unset")
        << "" << "" << pkg << "" << "/home/ann" << QStringList{} << pkg + "/"
        << "/home/ann/.config/quorvant-studio/";
    QTest::newRow("another user of the same installation")
        << "" << "" << pkg << "" << "/home/bob" << QStringList{} << pkg + "/"
        << "/home/bob/.config/quorvant-studio/";
    // The package folder is not writable here, so settings go to the XDG folder plus the program's
    // folder name: "/xdg/conf" becomes "/xdg/conf/" followed by that name and '/'.
    QTest::newRow("read-only executable folder, XDG set")
        << "" << "" << pkg << "/xdg/conf" << "/home/ann" << QStringList{} << pkg + "/"
        << "/xdg/conf/quorvant-studio/";
    QTest::newRow("XDG with a delimiter")
        << "" << "" << pkg << "/xdg/conf/" << "/home/ann" << QStringList{} << pkg + "/"
        << "/xdg/conf/quorvant-studio/";
    // "conf" is not absolute, so it is ignored and the home's .config folder is used instead.
    QTest::newRow("relative XDG counts as unset")
        << "" << "" << pkg << "conf" << "/home/ann" << QStringList{} << pkg + "/"
        << "/home/ann/.config/quorvant-studio/";
    QTest::newRow("home with a delimiter")
        << "" << "" << pkg << "" << "/home/ann/" << QStringList{} << pkg + "/"
        << "/home/ann/.config/quorvant-studio/";
    QTest::newRow("QUORVANT_ROOT writable")
        << "/env/root" << "" << pkg << "/xdg" << "/home/ann" << QStringList{"/env/root/"}
        << "/env/root/" << "/env/root/";
    // Only the chosen root is tested for writability: the writable executable folder is not used
    // as a fallback, and settings go to XDG.
    QTest::newRow("QUORVANT_ROOT read-only")
        << "/env/root" << "" << "/opt/qs" << "/xdg" << "/home/ann"
        << QStringList{"/opt/qs/"} << "/env/root/" << "/xdg/quorvant-studio/";
    QTest::newRow("QUORVANT_ROOT before the stored key")
        << "/env/root" << "/srv/q" << pkg << "" << "/home/ann"
        << QStringList{"/env/root/", "/srv/q/"} << "/env/root/" << "/env/root/";
    // With no environment value the stored key wins over the executable folder, and being writable
    // it also holds the settings.
    QTest::newRow("stored key writable")
        << "" << "/srv/q" << pkg << "" << "/home/ann" << QStringList{"/srv/q/"} << "/srv/q/"
        << "/srv/q/";
    QTest::newRow("stored key read-only")
        << "" << "/srv/q" << "/opt/qs" << "" << "/home/ann" << QStringList{"/opt/qs/"}
        << "/srv/q/" << "/home/ann/.config/quorvant-studio/";
}

void TestInstallRoot::places()
{
    QFETCH(QString, env);
    QFETCH(QString, stored);
    QFETCH(QString, exe);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QStringList, writable);
    QFETCH(QString, root);
    QFETCH(QString, settings);
    // ResolveInstallPlaces decides from the facts alone, with no access to the real environment or
    // file system.
    const TInstallPlaces p = ResolveInstallPlaces(Facts(env, stored, exe, xdg, home, writable));
    QCOMPARE(p.root, root);
    // The executable folder is reported with a trailing delimiter whether or not the input had
    // one.
    QCOMPARE(p.executableDir, exe.endsWith('/') ? exe : exe + '/');
    QCOMPARE(p.settingsDir, settings);
    // SettingsApart is true exactly when the settings folder differs from the root.
    QCOMPARE(p.SettingsApart(), root != settings);
}

// The same rule fed from the real environment and file system.
void TestInstallRoot::settingsDirFromTheEnvironment_data()
{
    QTest::addColumn<QString>("root"); // "writable", "under a file", "usr"
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QString>("expected"); // "root", "xdg", "home"
    QTest::newRow("writable root") << "writable" << true << "root";
    QTest::newRow("root that cannot exist, XDG set") << "under a file" << true << "xdg";
    QTest::newRow("root that cannot exist, XDG unset") << "under a file" << false << "home";
    QTest::newRow("packaged root, XDG set") << "usr" << true << "xdg";
    QTest::newRow("packaged root, XDG unset") << "usr" << false << "home";
}

void TestInstallRoot::settingsDirFromTheEnvironment()
{
    QFETCH(QString, root);
    QFETCH(bool, xdgSet);
    QFETCH(QString, expected);
    QTemporaryDir scratch;
    const QByteArray oldHome = qgetenv("HOME");
    TTestRoot testRoot;
    // By default the root is a folder that this row expects to be writable, the "root" outcome.
    QString rootDir = testRoot.Path();
    if (root == "under a file") {
        // A regular file named plain makes any folder beneath it impossible to create, so that
        // root can never hold settings.
        WriteAll(testRoot.File("plain"), "x");
        rootDir = testRoot.File("plain/inner/");
    } else if (root == "usr") {
        // This row expects XDG or home, so it relies on the package folder not being writable by
        // the tester.
        rootDir = "/usr/lib/quorvant-studio/";
    }
    qputenv("QUORVANT_ROOT", rootDir.toUtf8());
    // The home lies inside scratch but is never created, so the checks at the end can prove
    // nothing was written there.
    qputenv("HOME", scratch.filePath("home").toUtf8());
    if (xdgSet)
        qputenv("XDG_CONFIG_HOME", scratch.filePath("xdg").toUtf8());
    else
        qunsetenv("XDG_CONFIG_HOME");
    // Both calls read the environment when called, so they must run before HOME and XDG are put
    // back.
    const QString settings = GetSettingsDir();
    const TInstallPlaces p = GetInstallPlaces();
    // The environment is restored before any QCOMPARE, so a failing compare cannot leave HOME or
    // XDG pointing into the deleted scratch folder.
    qputenv("HOME", oldHome);
    // Restored to the private folder set in initTestCase rather than to the value saved on entry.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QCOMPARE(p.root, rootDir);
    QCOMPARE(p.executableDir, QCoreApplication::applicationDirPath() + '/');
    QCOMPARE(settings, p.settingsDir);
    if (expected == "root")
        QCOMPARE(settings, rootDir);
    else if (expected == "xdg")
        QCOMPARE(settings, scratch.filePath("xdg/quorvant-studio/"));
    else
        QCOMPARE(settings, scratch.filePath("home/.config/quorvant-studio/"));
    // Working out the places writes nothing.
    QVERIFY(!QFileInfo::exists(scratch.filePath("xdg")));
    // GetSettingsDir and GetInstallPlaces only compute paths; creating folders is left to
    // SeedSettingsDir.
    QVERIFY(!QFileInfo::exists(scratch.filePath("home")));
}

void TestInstallRoot::mayKeepSettingsIn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("own temporary folder") << "temp" << true;
    QTest::newRow("own folder without its delimiter") << "temp bare" << true;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a regular file") << "file" << false;
    QTest::newRow("folder under a regular file") << "under a file" << false;
    QTest::newRow("/usr") << "/usr" << false;
    QTest::newRow("/usr/lib") << "/usr/lib/" << false;
    QTest::newRow("link to a folder in /usr") << "link to usr" << false;
    // Root may write a folder without write bits; anyone else may not.
    QTest::newRow("folder without write bits") << "read-only" << (geteuid() == 0);
}

void TestInstallRoot::mayKeepSettingsIn()
{
    QFETCH(QString, kind);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    // The ordinary case passes the folder with its delimiter; "temp bare" drops it to show both
    // spellings are accepted.
    QString path = dir.path() + '/';
    if (kind == "temp bare") {
        path = dir.path();
    } else if (kind == "missing") {
        path = dir.filePath("none/");
    } else if (kind == "file") {
        WriteAll(dir.filePath("plain"), "x");
        path = dir.filePath("plain");
    } else if (kind == "under a file") {
        WriteAll(dir.filePath("plain"), "x");
        // A folder path whose parent is a regular file: it does not exist and cannot be made.
        path = dir.filePath("plain/inner/");
    } else if (kind.startsWith('/')) {
        path = kind;
    } else if (kind == "link to usr") {
        // A link inside a writable temporary folder that points into /usr/lib; the expected false
        // shows the link is followed rather than judged by where it sits.
        QVERIFY(QFile::link("/usr/lib", dir.filePath("lib")));
        path = dir.filePath("lib/");
    } else if (kind == "read-only") {
        QVERIFY(QDir().mkdir(dir.filePath("ro")));
        // Owner may read and enter but not write; the row's expectation depends on whether the
        // effective user is root.
        QVERIFY(QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner));
        path = dir.filePath("ro/");
    }
    QCOMPARE(MayKeepSettingsIn(path), expected);
    // Gives the owner write permission back before the temporary folder is cleaned up.
    if (kind == "read-only")
        QFile::setPermissions(dir.filePath("ro"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The installation's files are looked for in the root first, then beside the executable.
void TestInstallRoot::installedFilesBesideTheExecutable()
{
    QTemporaryDir dir;
    TInstallPlaces p;
    p.root = dir.filePath("root/");
    p.executableDir = dir.filePath("exe/");
    p.settingsDir = p.root;
    QDir().mkpath(p.root);
    // Both folders have a tags subfolder, so ExtensionTagsRoot must decide by its contents, not by
    // its existence.
    QDir().mkpath(p.executableDir + "tags");
    QDir().mkpath(p.root + "tags");
    WriteAll(p.executableDir + "qmt", "x");
    WriteAll(p.executableDir + "qmttags", "x");
    WriteAll(p.root + "qmttags", "x");
    // A folder carrying the file's name in the root is skipped, so the regular file beside the
    // executable is found.
    QDir().mkpath(p.root + "qmt.conf"); // a folder is no configuration file
    WriteAll(p.executableDir + "qmt.conf", "x");
    QCOMPARE(FindInstalledFile(p, "qmt"), p.executableDir + "qmt");
    // Present in both places, so the root wins.
    QCOMPARE(FindInstalledFile(p, "qmttags"), p.root + "qmttags");
    QCOMPARE(FindInstalledFile(p, "qmt.conf"), p.executableDir + "qmt.conf");
    // A name found in neither place gives an empty string.
    QCOMPARE(FindInstalledFile(p, "absent"), QString());
    // Extension tags: an empty tags folder in the root does not hide the executable's.
    QCOMPARE(ExtensionTagsRoot(p), p.root);
    WriteAll(p.executableDir + "tags/php.tag", "x");
    WriteAll(p.root + "tags/notes.txt", "x");
    // Only the executable's tags folder holds a .tag file; a non-tag file in the root's does not
    // count, so the executable folder is chosen.
    QCOMPARE(ExtensionTagsRoot(p), p.executableDir);
    WriteAll(p.root + "tags/own.tag", "x");
    // Once the root has its own .tag file it is preferred again.
    QCOMPARE(ExtensionTagsRoot(p), p.root);
}

void TestInstallRoot::seed_data()
{
    QTest::addColumn<QStringList>("inRoot");
    QTest::addColumn<QStringList>("usersOwn");
    QTest::addColumn<QStringList>("copied");
    // The three defaults that may be copied; qmtWS.ini appears only in the last row to show it is
    // never copied.
    const QStringList all{"qmtFE.ini", "qmtKS.ini", "qmt.conf"};
    QTest::newRow("first start") << all << QStringList{} << all;
    // An existing user file is kept and only the missing defaults are copied, giving three files
    // in all.
    QTest::newRow("user's settings kept")
        << all << QStringList{"qmtFE.ini"} << QStringList{"qmtKS.ini", "qmt.conf"};
    QTest::newRow("user's compiler configuration kept")
        << all << QStringList{"qmt.conf"} << QStringList{"qmtFE.ini", "qmtKS.ini"};
    QTest::newRow("user has everything") << all << all << QStringList{};
    QTest::newRow("installation without defaults") << QStringList{} << QStringList{}
                                                   << QStringList{};
    QTest::newRow("only the compiler configuration")
        << QStringList{"qmt.conf"} << QStringList{} << QStringList{"qmt.conf"};
    QTest::newRow("a workspace is no default")
        << QStringList{"qmtWS.ini", "qmt.conf"} << QStringList{} << QStringList{"qmt.conf"};
}

void TestInstallRoot::seed()
{
    QFETCH(QStringList, inRoot);
    QFETCH(QStringList, usersOwn);
    QFETCH(QStringList, copied);
    // A fresh installation; the settings folder exists only when the row puts user files in it.
    TSeedPlaces s;
    for (const QString &name : inRoot)
        WriteAll(s.Root(name), "installed " + name.toUtf8());
    if (!usersOwn.isEmpty())
        QDir().mkpath(s.places.settingsDir);
    for (const QString &name : usersOwn)
        WriteAll(s.User(name), "mine " + name.toUtf8());
    // Returns one message per failure and an empty list on success.
    const QStringList errors = SeedSettingsDir(s.places);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY(QFileInfo(s.places.settingsDir).isDir());
    // An empty expected value stands for a file that must not exist, which the second compare
    // checks.
    for (const QString name : {"qmtFE.ini", "qmtKS.ini", "qmt.conf", "qmtWS.ini"}) {
        QByteArray expected;
        if (usersOwn.contains(name))
            expected = "mine " + name.toUtf8();
        else if (copied.contains(name))
            expected = "installed " + name.toUtf8();
        QCOMPARE(ReadAll(s.User(name)), expected);
        QCOMPARE(QFileInfo::exists(s.User(name)), !expected.isEmpty());
    }
    // The installation is left as it was, with no temporary files beside the copies.
    QCOMPARE(QDir(s.places.root).entryList(QDir::Files | QDir::Hidden).size(), inRoot.size());
    QCOMPARE(QDir(s.places.settingsDir).entryList(QDir::Files | QDir::Hidden).size(),
             usersOwn.size() + copied.size());
}

void TestInstallRoot::seedCopiesOnceAndNeverOverwrites()
{
    TSeedPlaces s;
    // Carriage returns and NUL bytes check that the copy is byte for byte.
    WriteAll(s.Root("qmt.conf"), "(home \"/usr/lib/quorvant-studio\")\r\n");
    WriteAll(s.Root("qmtKS.ini"), QByteArray(4, '\0'));
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    QCOMPARE(ReadAll(s.User("qmt.conf")), ReadAll(s.Root("qmt.conf")));
    // The user changes the configuration and drops the key bindings; the package is updated.
    WriteAll(s.User("qmt.conf"), "(home \"/home/ann/qmt\")\r\n");
    QVERIFY(QFile::remove(s.User("qmtKS.ini")));
    // The installation's file changes; a second seed must keep the user's edited copy.
    WriteAll(s.Root("qmt.conf"), "(home \"/usr/lib/quorvant-studio\")\r\n(debug-level 1)\r\n");
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    QCOMPARE(ReadAll(s.User("qmt.conf")), QByteArray("(home \"/home/ann/qmt\")\r\n"));
    // A file the user lost comes back from the installation.
    QCOMPARE(ReadAll(s.User("qmtKS.ini")), QByteArray(4, '\0'));
}

void TestInstallRoot::seedLeavesLinksAndFolders()
{
    TSeedPlaces s;
    for (const char *name : {"qmtFE.ini", "qmtKS.ini", "qmt.conf"})
        WriteAll(s.Root(name), "installed");
    QDir().mkpath(s.places.settingsDir);
    // The first argument is the target, so this makes a dangling link named qmtFE.ini in the
    // settings folder.
    QVERIFY(QFile::link(s.User("elsewhere/qmtFE.ini"), s.User("qmtFE.ini"))); // dangling
    QVERIFY(QDir().mkdir(s.User("qmtKS.ini")));
    // A link or a folder occupying a name counts as present: nothing is copied over it and no
    // error is reported.
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    QVERIFY(QFileInfo(s.User("qmtFE.ini")).isSymLink());
    // Nothing was written through the dangling link.
    QVERIFY(!QFileInfo::exists(s.User("elsewhere")));
    QVERIFY(QFileInfo(s.User("qmtKS.ini")).isDir());
    // The one name still free is copied as usual.
    QCOMPARE(ReadAll(s.User("qmt.conf")), QByteArray("installed"));
}

void TestInstallRoot::seedPointsAtTheUsersCompilerConfiguration_data()
{
    QTest::addColumn<QString>("named");   // "root", "root spelt otherwise", "other", "empty"
    QTest::addColumn<bool>("confInRoot"); // the installation has a qmt.conf to copy
    QTest::addColumn<bool>("pointsToCopy");
    QTest::newRow("the installation's configuration") << "root" << true << true;
    QTest::newRow("the same file spelt otherwise") << "root spelt otherwise" << true << true;
    QTest::newRow("another configuration") << "other" << true << false;
    QTest::newRow("no configuration named") << "empty" << true << false;
    QTest::newRow("nothing to copy") << "root" << false << false;
}

void TestInstallRoot::seedPointsAtTheUsersCompilerConfiguration()
{
    QFETCH(QString, named);
    QFETCH(bool, confInRoot);
    QFETCH(bool, pointsToCopy);
    TSeedPlaces s;
    QString value;
    // For "empty" the value stays an empty string, naming no configuration.
    if (named == "root")
        value = s.Root("qmt.conf");
    else if (named == "root spelt otherwise")
        value = s.places.root + "tags/../qmt.conf";
    else if (named == "other")
        value = "/etc/qmt/site.conf";
    // An INI file with the binary path, the named configuration file and an extra section that
    // must survive the rewrite.
    WriteAll(s.Root("qmtFE.ini"), "[baseConfig]\nqmtBinary=" + s.Root("qmt").toUtf8()
                                      + "\nqmtConfigFile=" + value.toUtf8()
                                      + "\n[Custom]\nkept=1\n");
    if (confInRoot)
        WriteAll(s.Root("qmt.conf"), "(debug-level 0)\r\n");
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    // A default of "?" makes a missing key show up in the compares below.
    const TIniFile copy(s.User("qmtFE.ini"));
    // The entry is redirected to the user's copy only when it named the root's configuration and
    // that file was copied; otherwise it keeps its value.
    QCOMPARE(copy.ReadString("baseConfig", "qmtConfigFile", "?"),
             pointsToCopy ? s.User("qmt.conf") : value);
    // Only the configuration entry is rewritten; the binary is still taken from the root.
    QCOMPARE(copy.ReadString("baseConfig", "qmtBinary", "?"), s.Root("qmt"));
    QCOMPARE(copy.ReadString("Custom", "kept", "?"), QString("1"));
    // The installation's own file is untouched.
    QVERIFY(ReadAll(s.Root("qmtFE.ini")).contains("qmtConfigFile=" + value.toUtf8() + "\n"));
}

void TestInstallRoot::seedMakesAPrivateFolder()
{
    TSeedPlaces s;
    WriteAll(s.Root("qmt.conf"), "x");
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    // The folder and the parents it had to make are the user's alone, as XDG asks.
    QCOMPARE(Mode(s.places.settingsDir), 0700);
    QCOMPARE(Mode(s.dir.filePath("home/ann/.config")), 0700);
    QCOMPARE(Mode(s.dir.filePath("home")), 0700);
    // A folder the user made is left with the user's permissions.
    TSeedPlaces t;
    QVERIFY(QDir().mkpath(t.places.settingsDir));
    // A folder that already exists keeps its own mode (0750 here) rather than being tightened to
    // 0700.
    QVERIFY(QFile::setPermissions(t.places.settingsDir, QFile::ReadOwner | QFile::WriteOwner
                                                            | QFile::ExeOwner | QFile::ReadGroup
                                                            | QFile::ExeGroup));
    QVERIFY(SeedSettingsDir(t.places).isEmpty());
    QCOMPARE(Mode(t.places.settingsDir), 0750);
}

void TestInstallRoot::seedDoesNothingWhenSettingsAreInTheRoot()
{
    TSeedPlaces s;
    // Settings in the root mean SettingsApart is false, so seeding has nothing to do.
    s.places.settingsDir = s.places.root;
    s.places.executableDir = s.dir.filePath("exe/");
    QDir().mkpath(s.places.executableDir);
    WriteAll(s.places.executableDir + "qmt.conf", "beside");
    QVERIFY(SeedSettingsDir(s.places).isEmpty());
    // Not even the configuration beside the executable is copied into the root.
    QCOMPARE(QDir(s.places.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // No user settings folder or parents are made elsewhere.
    QVERIFY(!QFileInfo::exists(s.dir.filePath("home")));
}

void TestInstallRoot::seedFailureIsReported()
{
    TSeedPlaces s;
    WriteAll(s.Root("qmt.conf"), "x");
    // A home whose place is taken by a regular file: nothing can be made there, even by root.
    WriteAll(s.dir.filePath("home"), "x");
    const QStringList errors = SeedSettingsDir(s.places);
    // A folder that cannot be made gives exactly one message naming it, with no separate message
    // per file.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(s.places.settingsDir), qPrintable(errors.first()));
    QCOMPARE(ReadAll(s.dir.filePath("home")), QByteArray("x"));
    // A copy that fails is reported and the others still arrive.
    TSeedPlaces t;
    WriteAll(t.Root("qmt.conf"), "x");
    WriteAll(t.Root("qmtKS.ini"), "keys");
    QVERIFY(QDir().mkpath(t.places.settingsDir));
    // All permission bits are cleared on the installation's file so reading it should fail.
    QVERIFY(QFile::setPermissions(t.Root("qmt.conf"), QFileDevice::Permissions()));
    // Root can still open the file, so the expectations below follow what actually happened.
    const bool unreadable = !QFile(t.Root("qmt.conf")).open(QIODevice::ReadOnly);
    const QStringList copyErrors = SeedSettingsDir(t.places);
    QCOMPARE(copyErrors.size(), unreadable ? 1 : 0);
    QCOMPARE(QFileInfo::exists(t.User("qmt.conf")), !unreadable);
    // The other default is still copied when one copy fails.
    QCOMPARE(ReadAll(t.User("qmtKS.ini")), QByteArray("keys"));
}

void TestInstallRoot::recentListAdd()
{
    TRecentList list;
    list.Add("/a");
    list.Add("/b");
    list.Add("");
    // Empty paths are ignored and a repeated path moves to the front: [/a], then [/b, /a], then
    // [/a, /b].
    list.Add("/a");
    QCOMPARE(list.Items(), QStringList({"/a", "/b"}));
    list.Remove("/a");
    QCOMPARE(list.Items(), QStringList({"/b"}));
    // Removing a path that is not listed changes nothing.
    list.Remove("/missing");
    QCOMPARE(list.Count(), 1);
}

void TestInstallRoot::recentListTrimsToTen()
{
    TRecentList list;
    for (int i = 1; i <= 11; ++i)
        list.Add(QStringLiteral("/f%1").arg(i));
    // The newest entry comes first and the list keeps ten, so /f1 was dropped.
    QCOMPARE(list.Count(), 10);
    QCOMPARE(list.Item(0), QString("/f11"));
    QCOMPARE(list.Item(9), QString("/f2"));
    // Re-adding an entry from the bottom moves it up without dropping another.
    list.Add("/f2");
    QCOMPARE(list.Count(), 10);
    QCOMPARE(list.Item(0), QString("/f2"));
    QCOMPARE(list.Item(9), QString("/f3"));
}

void TestInstallRoot::recentListIndexOutside()
{
    TRecentList list;
    list.Add("/only");
    QCOMPARE(list.Item(1), QString());
    QCOMPARE(list.Item(9), QString());
    // Any index outside the list, negative or past its end, gives an empty string, as does any
    // index into an empty list.
    QCOMPARE(list.Item(-1), QString());
    QCOMPARE(TRecentList().Item(0), QString());
}

void TestInstallRoot::recentListCase()
{
    TRecentList insensitive(Qt::CaseInsensitive);
    insensitive.Add("C:\\P\\a.php");
    insensitive.Add("c:\\p\\A.PHP");
    // The two spellings count as one entry, and the latest spelling is the one kept.
    QCOMPARE(insensitive.Items(), QStringList({"c:\\p\\A.PHP"}));
    TRecentList sensitive(Qt::CaseSensitive);
    sensitive.Add("/p/a.php");
    sensitive.Add("/p/A.php");
    // With case sensitivity the two paths are distinct entries.
    QCOMPARE(sensitive.Count(), 2);
}

// The macro creates a QCoreApplication, which applicationDirPath and applicationFilePath need.
QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
