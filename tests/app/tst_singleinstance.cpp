// One running copy per installed executable: a second start of the same program raises the
// first and ends; a copy at another path runs on its own; a crashed copy never locks out the
// next start. Checked in-process and with the real program.
#include "instance/singleinstance.h"
#include "testroot.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

const QString Studio = QStringLiteral(QV_BIN_DIR "/quorvant-studio");

bool Listening(const QString &name)
{
    QLocalSocket s;
    s.connectToServer(name);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// Starts the IDE headless with its own settings root and waits until it guards its name.
bool StartStudio(QProcess &p, const QString &exe, const QString &root, const QStringList &args = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUORVANT_ROOT", root);
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForStarted(10000))
        return false;
    const QString name = TSingleInstance::NameFor(exe);
    for (int i = 0; i < 200; ++i) {
        if (Listening(name))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
    }
    return false;
}

void Stop(QProcess &p)
{
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void namesFollowTheExecutablePath()
    {
        QCOMPARE(TSingleInstance::NameFor("/opt/a/studio"), TSingleInstance::NameFor("/opt/a/studio"));
        QVERIFY(TSingleInstance::NameFor("/opt/a/studio") != TSingleInstance::NameFor("/opt/b/studio"));
        QVERIFY(TSingleInstance::NameFor("/opt/a/studio").size() < 40); // socket paths are short
    }

    void secondCheckRaisesTheFirst()
    {
        const QString exe = QString("/tmp/qv-test-%1/studio").arg(QCoreApplication::applicationPid());
        TSingleInstance first(exe);
        int raised = 0;
        first.OnRaiseRequested = [&] { ++raised; };
        QVERIFY(!first.CheckPrevious());
        QVERIFY(first.Registered());

        TSingleInstance second(exe);
        QVERIFY(second.CheckPrevious());
        QVERIFY(!second.Registered());
        QTRY_COMPARE(raised, 1);

        TSingleInstance elsewhere(exe + "-copy");
        QVERIFY(!elsewhere.CheckPrevious());
        QVERIFY(elsewhere.Registered());
    }

    void secondStudioEndsAndFirstStays()
    {
        TTestRoot root;
        QProcess first;
        QVERIFY(StartStudio(first, Studio, root.Path()));
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVANT_ROOT", root.Path());
        second.setProcessEnvironment(env);
        second.start(Studio, {root.File("a.php")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        Stop(first);
    }

    void copyAtAnotherPathIsIndependent()
    {
        TTestRoot root;
        const QString copy = root.File("elsewhere/quorvant-studio");
        QDir().mkpath(root.File("elsewhere"));
        QVERIFY(QFile::copy(Studio, copy));
        QFile::setPermissions(copy, QFile::permissions(Studio));
        QProcess first, other;
        QVERIFY(StartStudio(first, Studio, root.Path()));
        QVERIFY(StartStudio(other, copy, root.Path()));
        QTest::qWait(300);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(other.state(), QProcess::Running);
        Stop(other);
        Stop(first);
    }

    // A copy that starts while this one has found nobody but not yet taken the name must wait
    // and then find it; it must neither register beside it nor lose its socket to it.
    void copyStartingMidCheckFindsTheFirst()
    {
        TTestRoot root;
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVANT_ROOT", root.Path());
        other.setProcessEnvironment(env);
        TSingleInstance first(Studio);
        int raised = 0;
        first.OnRaiseRequested = [&] { ++raised; };
        bool otherRegistered = false;
        first.OnBeforeListen = [&] {
            other.start(Studio, {});
            QVERIFY(other.waitForStarted(10000));
            // Long enough for the other copy to look and listen, had nothing stopped it.
            for (int i = 0; i < 40 && !otherRegistered; ++i) {
                QTest::qWait(50);
                otherRegistered = Listening(first.ServerName());
            }
        };
        QVERIFY(!first.CheckPrevious());
        QVERIFY(first.Registered());
        const bool ended = other.waitForFinished(20000);
        const int exitCode = other.exitCode();
        Stop(other);
        QVERIFY(!otherRegistered);
        QVERIFY(ended);
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(raised, 1);
        QVERIFY(Listening(first.ServerName()));
    }

    // Copies started in the same moment: exactly one stays, whichever wins the race, in every
    // trial. Without the lock around the take-over, a late copy could remove the first one's
    // live socket and register beside it.
    void copiesStartedTogetherLeaveOne()
    {
        TTestRoot root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVANT_ROOT", root.Path());
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<std::unique_ptr<QProcess>> copies;
            for (int i = 0; i < 4; ++i) {
                copies.push_back(std::make_unique<QProcess>());
                copies.back()->setProcessEnvironment(env);
            }
            for (auto &p : copies)
                p->start(Studio, {});
            const auto running = [&] {
                return std::count_if(copies.begin(), copies.end(), [](const auto &p) {
                    return p->state() != QProcess::NotRunning;
                });
            };
            QElapsedTimer clock;
            clock.start();
            while (running() > 1 && clock.elapsed() < 20000)
                QTest::qWait(50);
            QTest::qWait(500); // a second registered copy would still be running now
            const auto left = running();
            for (auto &p : copies)
                Stop(*p);
            QCOMPARE(int(left), 1);
        }
    }

    void crashedCopyDoesNotLockOut()
    {
        TTestRoot root;
        QProcess first;
        QVERIFY(StartStudio(first, Studio, root.Path()));
        ::kill(pid_t(first.processId()), SIGKILL); // no chance to clean up
        first.waitForFinished(5000);
        QVERIFY(!Listening(TSingleInstance::NameFor(Studio)));
        QProcess next;
        QVERIFY(StartStudio(next, Studio, root.Path()));
        QCOMPARE(next.state(), QProcess::Running);
        Stop(next);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
