// The launcher with real processes: it hands its files to a running copy over the
// single-instance channel, or starts the IDE with them; and the whole road of a double-click
// on a project in a file manager, by running the desktop entry the IDE registered at start
// against the real IDE in a virtual X display.
#include "instance/singleinstance.h"
#include "project/projectprop.h"
#include "testroot.h"

#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

const QString BinDir = QStringLiteral(QV_BIN_DIR);

void Copy(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
    QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
}

void Script(const QString &path, const QByteArray &text)
{
    WriteAll(path, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

int RunLauncher(const QString &launcher, const QStringList &args, const QString &cwd,
                QString *error = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(launcher, args);
    // The channel answers from this process's event loop: keep it turning.
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(20);
    }
    if (error)
        *error = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A private X display, for as long as the object lives.
struct TDisplay {
    QProcess server;
    QString name;
    bool Start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty())
            return false;
        // Without -noreset the server resets when the first IDE is killed and loses clients.
        server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                              "1024x768x24"});
        if (!server.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !server.canReadLine(); ++i)
            server.waitForReadyRead(100);
        const QByteArray number = server.readLine().trimmed();
        name = number.isEmpty() ? QString() : ":" + QString::fromLatin1(number);
        return !name.isEmpty();
    }
    ~TDisplay()
    {
        server.kill();
        server.waitForFinished(5000);
    }
    // The process id of the window whose title is exactly title; 0 while there is none.
    qint64 WindowPid(const QString &title) const
    {
        QProcess x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name);
        x.setProcessEnvironment(env);
        x.start("xdotool", {"search", "--name", "^" + QRegularExpression::escape(title) + "$",
                            "getwindowpid"});
        x.waitForFinished(10000);
        return QString::fromLatin1(x.readAllStandardOutput()).split('\n').first().toLongLong();
    }
    qint64 WaitForWindow(const QString &title) const
    {
        for (int i = 0; i < 150; ++i) {
            if (const qint64 pid = WindowPid(title))
                return pid;
            QTest::qWait(200);
        }
        return 0;
    }
};

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT
private slots:
    void handsFilesToTheRunningCopy()
    {
        QTemporaryDir dir;
        const QString launcher = dir.filePath("zorlLaunch");
        Copy(BinDir + "/zorlLaunch", launcher);
        Script(dir.filePath("quorvant-studio"), "#!/bin/sh\nexit 0\n");
        TSingleInstance running(dir.filePath("quorvant-studio"));
        QVERIFY(!running.CheckPrevious());
        QStringList events;
        running.OnOpenRequested = [&](const QString &f) { events << "open " + f; };
        running.OnRaiseRequested = [&] { events << "raise"; };
        QDir().mkpath(dir.filePath("work/sub"));
        // Relative names count from where the launcher was started; odd names survive.
        const QString odd = dir.filePath("a b\nc%20é.php");
        QCOMPARE(RunLauncher(launcher, {"sub/p.qvdb", odd}, dir.filePath("work")), 0);
        QTRY_COMPARE(events, (QStringList{"open " + dir.filePath("work/sub/p.qvdb"),
                                          "open " + odd, "raise"}));
    }

    void startsTheStudioWhenNoneRuns()
    {
        QTemporaryDir dir;
        const QString launcher = dir.filePath("local/bin/zorlLaunch");
        Copy(BinDir + "/zorlLaunch", launcher);
        // Under <root>/local/bin the IDE is found two levels up.
        const QString log = dir.filePath("started.log");
        Script(dir.filePath("quorvant-studio"),
               ("#!/bin/sh\necho \"$#|$1\" > '" + log + "'\n").toUtf8());
        QCOMPARE(RunLauncher(launcher, {"p.qvdb"}, dir.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ReadAll(log).isEmpty(), 10000);
        QCOMPARE(ReadAll(log), ("1|" + dir.filePath("p.qvdb") + "\n").toUtf8());
    }

    void withoutTheStudioTheLauncherSaysSo()
    {
        QTemporaryDir dir;
        Copy(BinDir + "/zorlLaunch", dir.filePath("zorlLaunch"));
        QString error;
        QCOMPARE(RunLauncher(dir.filePath("zorlLaunch"), {"x.qvdb"}, dir.path(), &error), 2);
        QVERIFY2(error.contains("quorvant-studio was not found"), qPrintable(error));
    }

    // A copy of the IDE with its launcher beside it, as installed; its settings root is the
    // installation directory itself, so start-up finds the launcher there and registers the
    // project types in the scratch desktop directories.
    void doubleClickOpensTheProjectInTheIde()
    {
        TDisplay display;
        if (!display.Start())
            QSKIP("needs Xvfb and xdotool");
        QTemporaryDir install, desktop, projects;
        const QString studio = install.filePath("quorvant-studio");
        Copy(BinDir + "/quorvant-studio", studio);
        Copy(BinDir + "/zorlLaunch", install.filePath("zorlLaunch"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVANT_ROOT", install.path());
        env.insert("XDG_DATA_HOME", desktop.filePath("data"));
        env.insert("XDG_CONFIG_HOME", desktop.filePath("config"));
        env.insert("DISPLAY", display.name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("XDG_RUNTIME_DIR");
        // No splash or tips in the way.
        WriteAll(install.filePath("qmtFE.ini"),
                 "[Options]\nsplashEnabled=0\ntagsEnabled=0\n[tips]\nstartup=\n");

        TProjectProp p;
        p.projectDirectory = projects.filePath("demo");
        QDir().mkpath(p.projectDirectory);
        p.projectName = "demo";
        p.SetProjectFileName(p.projectDirectory + "/demo.qvdb");
        p.SaveProject(false);
        const QString db = p.projectDirectory + "/demo.qvdb";

        QProcess ide;
        ide.setProcessEnvironment(env);
        ide.setWorkingDirectory(install.path());
        ide.start(studio);
        QVERIFY(ide.waitForStarted(10000));
        auto cleanup = qScopeGuard([&] {
            ide.kill();
            ide.waitForFinished(5000);
            QLocalServer::removeServer(TSingleInstance::NameFor(studio));
        });
        QVERIFY(display.WaitForWindow("Quorvant Compiler Studio"));
        const QString entry = desktop.filePath("data/applications/quorvant-studio-qvdb.desktop");
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(QFileInfo::exists(
            desktop.filePath("data/applications/quorvant-studio-zpf.desktop")));

        // The file manager's part: run the entry's Exec line with the file.
        auto doubleClick = [&] {
            QProcess gio;
            gio.setProcessEnvironment(env);
            gio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            if (!QStandardPaths::findExecutable("gio").isEmpty()) {
                gio.start("gio", {"launch", entry, db});
            } else {
                QSettings e(entry, QSettings::IniFormat);
                const QString exec = e.value("Desktop Entry/Exec").toString();
                QStringList argv = QProcess::splitCommand(exec);
                argv.replaceInStrings("%f", db);
                gio.start(argv.takeFirst(), argv);
            }
            return gio.waitForFinished(20000) && gio.exitCode() == 0;
        };
        QVERIFY(doubleClick());
        const qint64 first = ide.processId();
        QCOMPARE(display.WaitForWindow("Quorvant Compiler Studio - demo"), first);

        // With no IDE running, the same double-click starts one with the project.
        ide.kill();
        ide.waitForFinished(5000);
        QVERIFY(doubleClick());
        const qint64 started = display.WaitForWindow("Quorvant Compiler Studio - demo");
        QVERIFY(started > 0 && started != first);
        ::kill(pid_t(started), SIGKILL);
    }
};

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
