// The driver's dealings with the desktop, in scratch XDG directories: file types associated
// with the launcher and removed again (checked with the desktop's own tools where installed),
// the launcher's and designer's places, the designer started for real, temporary names.
#include "driver/fesystem.h"
#include "project/projectprop.h"
#include "testroot.h"
#include "writefaults.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// XDG_DATA_HOME and XDG_CONFIG_HOME inside a temporary directory for one test.
struct TScratchDesktop {
    // The temporary directory is removed when the struct is destroyed. The constructor points both
    // XDG variables inside it, so nothing outside it is touched.
    QTemporaryDir dir;
    TScratchDesktop()
    {
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    }
    ~TScratchDesktop()
    {
        // The variables are unset, so later tests fall back to the default XDG places.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Every file below the scratch directory, relative, except what the MIME database tool
    // generates from the packages.
    QStringList Files() const
    {
        QStringList out;
        // QDir::Files without QDir::Hidden skips hidden files. The full-disk test adds
        // QDir::Hidden to see leftovers as well.
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(dir.path()).relativeFilePath(it.next());
            if (!rel.startsWith("data/mime/") || rel.startsWith("data/mime/packages/"))
                out.append(rel);
        }
        // The list is sorted so that comparisons do not depend on directory order.
        out.sort();
        return out;
    }
    QString Read(const QString &rel) const
    {
        return QString::fromUtf8(ReadAll(dir.filePath(rel)));
    }
};

void MakeExecutable(const QString &path, const QByteArray &text)
{
    // The parent directories are created first, and owner execute is added to the permissions the
    // write produced.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

// Runs gio with the scratch directories; empty when gio is not installed.
QString Gio(const QStringList &args)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        return QString();
    // QProcess inherits this process's environment, so gio sees the scratch XDG directories.
    QProcess p;
    p.start(gio, args);
    // If gio takes longer than 20 s, whatever output has arrived so far is returned.
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestShellIntegration : public QObject {
    Q_OBJECT
private slots:
    void launcherPlaces_data()
    {
        // Entries ending in '/' are created as directories, all others as executable scripts.
        QTest::addColumn<QStringList>("present"); // relative to the root; "cwd:" for the cwd
        QTest::addColumn<QString>("found");
        // The order searched: local/bin under the root, then the root itself, then the launcher
        // folder of the current directory. The first one present wins.
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("local/bin first") << QStringList{"local/bin/zorlLaunch", "zorlLaunch"}
                                         << "local/bin/zorlLaunch";
        QTest::newRow("root next") << QStringList{"zorlLaunch", "cwd:launcher/zorlLaunch"}
                                   << "zorlLaunch";
        QTest::newRow("current directory last") << QStringList{"cwd:launcher/zorlLaunch"}
                                                << "cwd:launcher/zorlLaunch";
        // A directory with the launcher's name does not count as a launcher.
        QTest::newRow("a directory is no launcher") << QStringList{"zorlLaunch/"} << "";
    }

    void launcherPlaces()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        TTestRoot root;
        QTemporaryDir cwd;
        auto place = [&](const QString &rel) {
            // The "cwd:" prefix is four characters, and mid(4) strips it.
            return rel.startsWith("cwd:") ? cwd.filePath(rel.mid(4)) : root.File(rel);
        };
        for (const QString &rel : present) {
            if (rel.endsWith('/'))
                QDir().mkpath(place(rel));
            else
                MakeExecutable(place(rel), "#!/bin/sh\n");
        }
        QCOMPARE(TFESystem::FindLauncher(root.Path(), cwd.path()),
                 found.isEmpty() ? QString() : place(found));
    }

    void withoutLauncherNothingIsWritten()
    {
        TTestRoot root;
        TScratchDesktop desktop;
        // With no launcher found, registration fails without writing any file. Unregistering a
        // type that was never registered also returns false.
        QVERIFY(!TFESystem::RegisterFileType("qvdb"));
        QCOMPARE(desktop.Files(), QStringList());
        QVERIFY(!TFESystem::UnregisterFileType("qvdb")); // never registered
        QCOMPARE(desktop.Files(), QStringList());
    }

    void registerAndUnregister()
    {
        TTestRoot root;
        TScratchDesktop desktop;
        // The launcher in the current directory's launcher folder, on a path with a blank, a
        // dollar sign, which the Exec line must quote and escape.
        const QString cwd = root.File("my tools/$x");
        // The Exec line is written in Desktop Entry quoting: inside quotes, $ is escaped with a
        // backslash, and the backslash is itself escaped in the value. The expected path therefore
        // holds two backslashes before $x.
        MakeExecutable(cwd + "/launcher/zorlLaunch", "#!/bin/sh\n");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd));
        // The guard restores the working directory even when a failed QVERIFY returns early.
        auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        // The existing default and added association must survive. The new default is inserted at
        // the end of [Default Applications], before the blank line.
        const QString before = "[Default Applications]\ntext/plain=editor.desktop\n\n"
                               "[Added Associations]\ntext/x-c=cc.desktop;\n";
        QDir().mkpath(desktop.dir.filePath("config"));
        WriteAll(desktop.dir.filePath("config/mimeapps.list"), before.toUtf8());

        QVERIFY(TFESystem::RegisterFileType("qvdb"));
        // The second call leaves the same three files, and mimeapps.list still holds the new
        // default only once.
        QVERIFY(TFESystem::RegisterFileType("qvdb")); // a second time changes nothing
        QCOMPARE(desktop.Files(), (QStringList{"config/mimeapps.list",
                                               "data/applications/quorvant-studio-qvdb.desktop",
                                               "data/mime/packages/quorvant-studio-qvdb.xml"}));
        const QString entry = desktop.Read("data/applications/quorvant-studio-qvdb.desktop");
        const QString exec = root.File("my tools/\\\\$x/launcher/zorlLaunch");
        QVERIFY2(entry.contains("\nExec=\"" + exec + "\" %f\n"), qPrintable(entry));
        QVERIFY(entry.contains("\nMimeType=application/x-quorvant-studio-qvdb;\n"));
        QVERIFY(desktop.Read("data/mime/packages/quorvant-studio-qvdb.xml")
                    .contains("<glob pattern=\"*.qvdb\"/>"));
        QCOMPARE(desktop.Read("config/mimeapps.list"),
                 "[Default Applications]\ntext/plain=editor.desktop\n"
                 "application/x-quorvant-studio-qvdb=quorvant-studio-qvdb.desktop\n\n"
                 "[Added Associations]\ntext/x-c=cc.desktop;\n");

        // The desktop's own tools agree: the type of a .qvdb file and its default handler.
        if (!QStandardPaths::findExecutable("gio").isEmpty()) {
            QTemporaryDir files;
            WriteAll(files.filePath("p.qvdb"), "SQLite format 3");
            // A .qvdb file's type is checked only when update-mime-database exists, since the MIME
            // cache built from the packages comes from it.
            if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
                QVERIFY(Gio({"info", "-a", "standard::content-type", files.filePath("p.qvdb")})
                            .contains("application/x-quorvant-studio-qvdb"));
            }
            const QString answer = Gio({"mime", "application/x-quorvant-studio-qvdb"});
            QVERIFY2(answer.contains("Default application for “application/x-quorvant-studio-qvdb”"
                                     ": quorvant-studio-qvdb.desktop"),
                     qPrintable(answer));
        }

        QVERIFY(TFESystem::UnregisterFileType("qvdb"));
        QCOMPARE(desktop.Files(), QStringList{"config/mimeapps.list"});
        // Unregistering restores mimeapps.list byte for byte and removes both generated files.
        QCOMPARE(desktop.Read("config/mimeapps.list"), before);
        // A second unregister finds nothing to remove and returns false.
        QVERIFY(!TFESystem::UnregisterFileType("qvdb"));
    }

    // On a full disk nothing is half written: the association fails, the user's defaults
    // stay as they were and no empty desktop entry is left.
    void fullDiskRegistersNothing()
    {
        TTestRoot root;
        TScratchDesktop desktop;
        MakeExecutable(root.File("zorlLaunch"), "#!/bin/sh\n");
        const QByteArray before = "[Default Applications]\ntext/plain=editor.desktop\n";
        QDir().mkpath(desktop.dir.filePath("config"));
        WriteAll(desktop.dir.filePath("config/mimeapps.list"), before);
        bool registered = true;
        {
            // The limit holds only inside this block, so the checks below can read and list files.
            TFileSizeLimit full(0);
            registered = TFESystem::RegisterFileType("qvdb");
        }
        QVERIFY(!registered);
        QCOMPARE(ReadAll(desktop.dir.filePath("config/mimeapps.list")), before);
        // Hidden files are included, so a temporary file left by an interrupted write would show
        // up here.
        QDirIterator all(desktop.dir.path(), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
        QStringList left;
        while (all.hasNext())
            left << QDir(desktop.dir.path()).relativeFilePath(all.next());
        QCOMPARE(left, QStringList{"config/mimeapps.list"});
    }

    void extensionsTheDesktopKnowsKeepTheirType()
    {
        TTestRoot root;
        TScratchDesktop desktop;
        MakeExecutable(root.File("zorlLaunch"), "#!/bin/sh\n");
        QVERIFY(TFESystem::RegisterFileType("php"));
        // No competing type: the existing one gets the IDE as its default.
        QCOMPARE(desktop.Files(), (QStringList{"config/mimeapps.list",
                                               "data/applications/quorvant-studio-php.desktop"}));
        QVERIFY(desktop.Read("config/mimeapps.list")
                    .contains("application/x-php=quorvant-studio-php.desktop"));
        QVERIFY(TFESystem::UnregisterFileType("php"));
        // Unregistering removes every mimeapps.list line that names the IDE's entry.
        QVERIFY(!desktop.Read("config/mimeapps.list").contains("quorvant-studio"));
    }

    void unusableExtensions_data()
    {
        QTest::addColumn<QString>("extension");
        // Empty, path-like, markup and multi-line extensions are refused by both calls; a newline
        // would start a new key in the desktop entry.
        QTest::newRow("empty") << "";
        QTest::newRow("path") << "../x";
        QTest::newRow("markup") << "a\"b<c>";
        QTest::newRow("newline") << "a\nExec=evil";
    }

    void unusableExtensions()
    {
        QFETCH(QString, extension);
        TTestRoot root;
        TScratchDesktop desktop;
        MakeExecutable(root.File("zorlLaunch"), "#!/bin/sh\n");
        QVERIFY(!TFESystem::RegisterFileType(extension));
        QVERIFY(!TFESystem::UnregisterFileType(extension));
        QCOMPARE(desktop.Files(), QStringList());
    }

    void tempFileNames()
    {
        const QString a = TFESystem::MakeTempFileName(".html");
        const QString b = TFESystem::MakeTempFileName(".html");
        for (const QString &name : {a, b}) {
            QCOMPARE(QFileInfo(name).absolutePath(),
                     QFileInfo(QDir::tempPath()).absoluteFilePath());
            // The names lie directly in the temporary directory, start with "~zorl" and keep the
            // given suffix.
            QVERIFY(QFileInfo(name).fileName().startsWith("~zorl"));
            QVERIFY(name.endsWith(".html"));
            QVERIFY(!QFileInfo::exists(name));
            // Nothing is left behind under the stem either.
            QVERIFY(!QFileInfo::exists(name.chopped(5)));
        }
        QVERIFY(a != b);
    }

    void gladeRunsInTheProjectDirectory()
    {
        TTestRoot root;
        QTemporaryDir project;
        const QString log = root.File("glade.log");
        MakeExecutable(root.File("local/bin/glade"),
                       ("#!/bin/sh\n{ pwd; echo \"$#:$1\"; } > '" + log + "'\n").toUtf8());
        QCOMPARE(TFESystem::FindGlade(root.Path()), root.File("local/bin/glade"));
        TProjectProp p;
        p.projectDirectory = project.path();
        p.MarkOpen();
        TFESystem fe(&p, nullptr);
        const QString ui = project.filePath("window.glade");
        for (const QString &file : {ui, QString()}) {
            QFile::remove(log);
            QVERIFY(fe.RunGlade(file));
            // Glade is started without being waited for, so the log is polled until both lines are
            // there.
            QTRY_VERIFY_WITH_TIMEOUT(ReadAll(log).count('\n') == 2, 10000);
            const QStringList lines = QString::fromUtf8(ReadAll(log)).split('\n');
            // Canonical paths are compared because the temporary directory may be reached through
            // a symbolic link.
            QCOMPARE(QFileInfo(lines[0]).canonicalFilePath(),
                     QFileInfo(project.path()).canonicalFilePath());
            // An empty file name is passed as no argument at all, giving "0:".
            QCOMPARE(lines[1], file.isEmpty() ? QString("0:") : "1:" + file);
        }
    }

    void noGladeAnywhere()
    {
        TTestRoot root;
        const QByteArray path = qgetenv("PATH");
        // PATH names a directory that does not exist, so no glade can be found through it.
        qputenv("PATH", root.File("empty").toLocal8Bit());
        TFESystem fe(nullptr, nullptr);
        const bool started = fe.RunGlade(QString());
        // PATH is restored before the check, so a failing QVERIFY cannot leave it changed for
        // later tests.
        qputenv("PATH", path);
        QVERIFY(!started);
    }
};

QTEST_GUILESS_MAIN(TestShellIntegration)
#include "tst_shellintegration.moc"
