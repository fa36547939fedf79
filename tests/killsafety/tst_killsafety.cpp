// Saves killed with SIGKILL at random moments: a project of 10,000 files, a 50 MB editor text,
// the settings, and a qmt build. After every kill each file must be whole and be either the
// version before the save or the one after it. QV_KILL_LOOPS sets the kills per case (10 by
// default; run it by hand with hundreds), QV_KILL_SEED repeats a run.
#include "killsafety.h"

#include "common/inifile.h"
#include "common/exceptions.h"
#include "common/sqlite.h"
#include "project/projectprop.h"
#include "testroot.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString Child = QStringLiteral(QV_KILL_CHILD);
const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

int Loops()
{
    const int n = qEnvironmentVariableIntValue("QV_KILL_LOOPS");
    return n > 0 ? n : 10;
}

QRandomGenerator &Random()
{
    static QRandomGenerator random = [] {
        const quint32 seed = qEnvironmentVariableIsSet("QV_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QV_KILL_SEED"))
                                 : QRandomGenerator::system()->generate();
        qInfo("QV_KILL_SEED=%u", seed);
        return QRandomGenerator(seed);
    }();
    return random;
}

// Runs the child to its end (a reference save); true when it succeeded.
bool RunOnce(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Child, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode()) {
        qWarning() << p.readAllStandardError();
        return false;
    }
    return true;
}

struct TKill {
    int savesDone = 0; // saves the child reported finished before it was killed
};

// Starts the looping child, waits until it is ready, kills it within maxMs, and reports how
// many saves it had finished.
TKill StartAndKill(const QStringList &args, const QProcessEnvironment &env, int maxMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Child, args);
    TKill k;
    if (!p.waitForStarted(-1))
        return k;
    QByteArray out;
    while (!out.contains("ready\n") && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    QThread::msleep(Random().bounded(maxMs + 1));
    p.kill();
    p.waitForFinished(-1);
    out += p.readAllStandardOutput();
    k.savesDone = int(out.count("saved "));
    return k;
}

QStringList StoredFiles(const QString &db)
{
    TSqliteDb d;
    d.Open(db, TSqliteDb::ReadOnly);
    TSqliteStmt st(d, QStringLiteral("SELECT fileName FROM projectFiles ORDER BY fileName"));
    QStringList names;
    while (st.Step())
        names << st.ColumnText(0);
    return names;
}

QString IntegrityOf(const QString &db)
{
    TSqliteDb d;
    // Read-write, as the IDE opens it: a journal a killed save left is rolled back first.
    d.Open(db, TSqliteDb::ReadWrite);
    TSqliteStmt st(d, QStringLiteral("PRAGMA integrity_check"));
    return st.Step() ? st.ColumnText(0) : QString();
}

// Which of the references the bytes are: 0, 1, or -1 for neither.
int WhichOf(const QByteArray &bytes, const QByteArray refs[2])
{
    return bytes == refs[0] ? 0 : bytes == refs[1] ? 1 : -1;
}

} // namespace

class TestKillSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(Child).isExecutable());
        Random();
    }

    void projectSaveOfTenThousandFiles()
    {
        TTestRoot root;
        const QString dir = root.File("p");
        QDir().mkpath(dir);
        const QString db = dir + "/kill.qvdb";
        const auto env = QProcessEnvironment::systemEnvironment();
        const int count = 10000;
        QStringList sets[2];
        for (int v = 0; v < 2; ++v) {
            sets[v] = KillSafety::ProjectFiles(v, count);
            sets[v].sort();
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(RunOnce({"project", dir, QString::number(count), "once", "0"}, env));
        QVERIFY(RunOnce({"project", dir, QString::number(count), "once", "1"}, env));
        QCOMPARE(StoredFiles(db), sets[1]);
        const int cycle = int(timer.elapsed() / 2);

        int seen[2] = {0, 0};
        int saves = 0;
        for (int i = 0; i < Loops(); ++i) {
            saves += StartAndKill({"project", dir, QString::number(count)}, env, 3 * cycle)
                         .savesDone;
            QCOMPARE(IntegrityOf(db), QString("ok"));
            const QStringList stored = StoredFiles(db);
            const int which = stored == sets[0] ? 0 : stored == sets[1] ? 1 : -1;
            if (which < 0)
                QFAIL(qPrintable(QString("kill %1 left a mixed file list of %2 names")
                                     .arg(i).arg(stored.size())));
            ++seen[which];
            // The project still opens with the loader the IDE uses.
            TProjectProp p(nullptr);
            QVERIFY(p.OpenProject(db));
            QCOMPARE(p.files.Count(), count);
            QCOMPARE(p.projectName, QString("kill"));
        }
        qInfo("project: %d kills, %d saves finished before them, versions seen %d/%d",
              Loops(), saves, seen[0], seen[1]);
    }

    void editorSaveOfFiftyMegabytes()
    {
        TTestRoot root;
        const QString file = root.File("big.php");
        const auto env = QProcessEnvironment::systemEnvironment();
        const int mb = 50;
        QByteArray refs[2];
        QElapsedTimer timer;
        timer.start();
        for (int v = 0; v < 2; ++v) {
            const QString ref = root.File(QString("ref%1.php").arg(v));
            QVERIFY(RunOnce({"editor", ref, QString::number(mb), "once", QString::number(v)},
                            env));
            refs[v] = ReadAll(ref);
            QVERIFY(refs[v].size() >= mb << 20);
        }
        QVERIFY(refs[0] != refs[1]);
        const int cycle = int(timer.elapsed() / 2);
        QVERIFY(RunOnce({"editor", file, QString::number(mb), "once", "0"}, env));

        int seen[2] = {0, 0};
        int saves = 0;
        for (int i = 0; i < Loops(); ++i) {
            saves += StartAndKill({"editor", file, QString::number(mb)}, env, cycle).savesDone;
            const int which = WhichOf(ReadAll(file), refs);
            if (which < 0)
                QFAIL(qPrintable(QString("kill %1 left %2 bytes that are neither version")
                                     .arg(i).arg(QFileInfo(file).size())));
            ++seen[which];
        }
        qInfo("editor: %d kills, %d saves finished before them, versions seen %d/%d", Loops(),
              saves, seen[0], seen[1]);
    }

    void settingsSave()
    {
        TTestRoot refRoots[2];
        QByteArray refs[2], keyRefs[2];
        for (int v = 0; v < 2; ++v) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("QUORVANT_ROOT", refRoots[v].Path());
            QVERIFY(RunOnce({"settings", "once", QString::number(v)}, env));
            refs[v] = ReadAll(refRoots[v].File("qmtFE.ini"));
            keyRefs[v] = ReadAll(refRoots[v].File("qmtKS.ini"));
        }
        QVERIFY(refs[0] != refs[1]);
        QCOMPARE(keyRefs[0], keyRefs[1]);
        QVERIFY(!keyRefs[0].isEmpty());

        TTestRoot root;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVANT_ROOT", root.Path());
        const QString ini = root.File("qmtFE.ini");
        // Versions written over each other read the same as written afresh.
        QVERIFY(RunOnce({"settings", "once", "0"}, env));
        QVERIFY(RunOnce({"settings", "once", "1"}, env));
        QCOMPARE(ReadAll(ini), refs[1]);

        int seen[2] = {0, 0};
        int saves = 0;
        for (int i = 0; i < Loops(); ++i) {
            saves += StartAndKill({"settings"}, env, 200).savesDone;
            const QByteArray bytes = ReadAll(ini);
            const int which = WhichOf(bytes, refs);
            if (which < 0)
                QFAIL(qPrintable(QString("kill %1 left settings that are neither version:\n%2")
                                     .arg(i).arg(QString::fromUtf8(bytes))));
            ++seen[which];
            TIniFile parsed(ini);
            QCOMPARE(parsed.ReadInteger("Workspace", "outputPageHeight", 0), which ? 321 : 150);
            QCOMPARE(ReadAll(root.File("qmtKS.ini")), keyRefs[0]);
        }
        qInfo("settings: %d kills, %d saves finished before them, versions seen %d/%d", Loops(),
              saves, seen[0], seen[1]);
    }

    // A killed build never leaves a program behind that is not this build's complete result:
    // before each killed build the program of the other main file is in place.
    void killedBuildLeavesNoProgramThatPassesForItsResult()
    {
        if (QStandardPaths::findExecutable("php").isEmpty())
            QSKIP("PHP is not installed");
        TTestRoot root;
        const QString dir = root.File("b");
        QDir().mkpath(dir);
        TProjectProp p(nullptr);
        p.projectDirectory = dir;
        p.projectName = "killed";
        p.projectType = ptConsole;
        for (int i = 0; i < 60; ++i) {
            const QString name = QString("%1/src%2.php").arg(dir).arg(i);
            WriteAll(name, QString("<?php\nfunction f%1($x) { return $x * %1; }\n")
                               .arg(i).toUtf8());
            p.AddFile(name, true, false);
        }
        WriteAll(dir + "/a.php", "<?php echo 'a';\n");
        WriteAll(dir + "/b.php", "<?php echo 'b';\n");
        p.AddFile(dir + "/a.php", true, false);
        p.AddFile(dir + "/b.php", true, false);
        p.MarkOpen();
        const QString program = dir + "/killed.exe";
        const auto build = [&](const QString &main, int killWithinMs) {
            p.mainFile = main;
            if (!p.WriteMakeFile())
                return false;
            QProcess q;
            q.setWorkingDirectory(dir);
            q.setStandardInputFile(QProcess::nullDevice());
            q.setChildProcessModifier([] { ::setsid(); });
            q.start(Qmt, {"-v", "-m", p.MakeFileName()});
            if (!q.waitForStarted(-1))
                return false;
            if (killWithinMs < 0)
                return q.waitForFinished(120000) && q.exitCode() == 0;
            // Killed once the build is under way (its first line is out): a kill before qmt
            // runs at all is a build that never started, and leaves what was there.
            QByteArray out;
            while (!out.contains("qmt: building") && q.waitForReadyRead(60000))
                out += q.readAllStandardOutput();
            QThread::msleep(Random().bounded(killWithinMs + 1));
            // As the IDE's abort does: the whole group, so PHP workers end too.
            ::kill(-pid_t(q.processId()), SIGKILL);
            q.waitForFinished(-1);
            return true;
        };
        QByteArray refs[2];
        QElapsedTimer timer;
        timer.start();
        for (int v = 0; v < 2; ++v) {
            QVERIFY(build(v ? "b.php" : "a.php", -1));
            refs[v] = ReadAll(program);
        }
        QVERIFY(!refs[0].isEmpty() && refs[0] != refs[1]);
        const int cycle = int(timer.elapsed() / 2);

        int none = 0, complete = 0;
        for (int i = 0; i < Loops(); ++i) {
            const int v = i % 2;
            QVERIFY(build(v ? "a.php" : "b.php", -1)); // the other program is in place
            QVERIFY(build(v ? "b.php" : "a.php", 2 * cycle));
            if (!QFileInfo::exists(program)) {
                ++none;
                continue;
            }
            const QByteArray left = ReadAll(program);
            if (left != refs[v])
                QFAIL(qPrintable(QString("kill %1 left %2 program").arg(i).arg(
                    left == refs[1 - v] ? "the previous" : "a broken")));
            ++complete;
        }
        qInfo("qmt: %d kills, %d left no program, %d the complete new one", Loops(), none,
              complete);
    }
};

int main(int argc, char **argv)
{
    // Hundreds of kills run longer than the test library's watchdog allows one function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    QCoreApplication app(argc, argv);
    TestKillSafety test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_killsafety.moc"
