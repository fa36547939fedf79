// Tests of the installation-root lookup (environment, user setting, executable directory) and
// of the recent-file list logic.
#include "settings/installroot.h"
#include "settings/recentlist.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallRoot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void environment_data();
    void environment();
    void userSetting();
    void executableDirectory();
    void recentListAdd();
    void recentListTrimsToTen();
    void recentListIndexOutside();
    void recentListCase();

private:
    QTemporaryDir m_config;
};

void TestInstallRoot::initTestCase()
{
    // The user-setting fallback must read a private configuration, not the tester's.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::environment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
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
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::userSetting()
{
    {
        QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
        user.setValue(QStringLiteral("2.1/root"), QStringLiteral("/srv/quorvant"));
        user.sync();
        QVERIFY(user.fileName().startsWith(m_config.path()));
    }
    QCOMPARE(GetInstallRoot(), QString("/srv/quorvant/"));
    // The environment comes first.
    qputenv("QUORVANT_ROOT", "/env/root");
    QCOMPARE(GetInstallRoot(), QString("/env/root/"));
    qunsetenv("QUORVANT_ROOT");
    {
        QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
        user.setValue(QStringLiteral("2.1/root"), QString());
        user.sync();
    }
}

void TestInstallRoot::executableDirectory()
{
    // An empty variable counts as absent.
    qputenv("QUORVANT_ROOT", "");
    const QString root = GetInstallRoot();
    QCOMPARE(root, QCoreApplication::applicationDirPath() + '/');
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(QFileInfo::exists(root + self));
    qunsetenv("QUORVANT_ROOT");
}

void TestInstallRoot::recentListAdd()
{
    TRecentList list;
    list.Add("/a");
    list.Add("/b");
    list.Add("");
    list.Add("/a");
    QCOMPARE(list.Items(), QStringList({"/a", "/b"}));
    list.Remove("/a");
    QCOMPARE(list.Items(), QStringList({"/b"}));
    list.Remove("/missing");
    QCOMPARE(list.Count(), 1);
}

void TestInstallRoot::recentListTrimsToTen()
{
    TRecentList list;
    for (int i = 1; i <= 11; ++i)
        list.Add(QStringLiteral("/f%1").arg(i));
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
    QCOMPARE(list.Item(-1), QString());
    QCOMPARE(TRecentList().Item(0), QString());
}

void TestInstallRoot::recentListCase()
{
    TRecentList insensitive(Qt::CaseInsensitive);
    insensitive.Add("C:\\P\\a.php");
    insensitive.Add("c:\\p\\A.PHP");
    QCOMPARE(insensitive.Items(), QStringList({"c:\\p\\A.PHP"}));
    TRecentList sensitive(Qt::CaseSensitive);
    sensitive.Add("/p/a.php");
    sensitive.Add("/p/A.php");
    QCOMPARE(sensitive.Count(), 2);
}

QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
