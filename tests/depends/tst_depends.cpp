// Dependency readers: PE and ELF images built byte by byte, ELF programs of this machine and
// fixture programs with DT_RUNPATH / DT_RPATH, the loader's cache, the full walk, and damaged
// files that must end the reading quietly.
#include "driver/depends/dlldependencies.h"
#include "driver/depends/elfreader.h"
#include "driver/depends/ldcache.h"
#include "driver/depends/pereader.h"
#include "imagebuilders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates any missing parent directories first, so a case can name a file deep under the temporary
// directory in one call. It reports success only when the whole byte array was written.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened. Callers that need real bytes check for
// that, as realLdCacheKnowsTheCLibrary does before it skips.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A default-constructed environment. Each caller then sets only the current directory, search path
// or default directories that its case needs.
TDependencyEnvironment NoSystem()
{
    TDependencyEnvironment env;
    return env;
}

// Root of the fixture programs supplied by the build: qvdepprog, qvdepold, lib/libqvdepa.so and
// lib/more/libqvdepb.so are read from here.
const QString Fixture = QStringLiteral(QV_DEP_FIXTURE);

} // namespace

class TestDepends : public QObject {
    Q_OBJECT
private slots:
    void peImports_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("modules");
        const QStringList two{"KERNEL32.dll", "Foo.DLL"};
        // Every row with these imports expects the names in lower case, whatever case the image
        // spells them in.
        const QStringList lower{"kernel32.dll", "foo.dll"};
        TPeLayout s;
        s.modules = two;
        QTest::newRow("plain") << BuildPe(s) << true << lower;
        s.bound = true;
        QTest::newRow("bound imports") << BuildPe(s) << true << lower;
        s.bound = false;
        s.plus = true;
        QTest::newRow("PE32+") << BuildPe(s) << true << lower;
        s.plus = false;
        s.modules = {"a.dll", "A.DLL", "b.dll"};
        // "a.dll" and "A.DLL" fold to one lower-case entry, kept at the place of its first
        // appearance.
        QTest::newRow("repeated name once") << BuildPe(s) << true << QStringList{"a.dll", "b.dll"};
        s.modules = {"..\\evil.dll", "sub/x.dll", "ok.dll"};
        QTest::newRow("names with paths left out") << BuildPe(s) << true << QStringList{"ok.dll"};
        s.modules = {"c:evil.dll", "ok.dll"};
        QTest::newRow("drive-relative name left out") << BuildPe(s) << true
                                                      << QStringList{"ok.dll"};
        s.modules = {};
        QTest::newRow("empty table") << BuildPe(s) << true << QStringList();
        // An import RVA of zero means there is no import directory at all. That is a success with
        // nothing listed, not a failure.
        s.importRva = 0;
        QTest::newRow("no import directory") << BuildPe(s) << true << QStringList();
        s.modules = two;
        s.importRva = 0x7fff0000;
        // 0x7fff0000 lies far outside the one section, which maps RVA 0x1000 for 0x400 bytes, so
        // the table cannot be located.
        QTest::newRow("table outside the file") << BuildPe(s) << false << QStringList();
        s.importRva = 0x1000;
        s.nameRvaOverride = 0x00900000;
        QTest::newRow("name outside the file") << BuildPe(s) << false << QStringList();
        s.nameRvaOverride = 0;
        s.truncateAt = 0x50;
        // At 0x50 the cut falls inside the 20-byte COFF header, which starts at 0x44.
        QTest::newRow("truncated header") << BuildPe(s) << false << QStringList();
        s.truncateAt = 0x410;
        // At 0x410 only 16 bytes of the section survive, less than one 20-byte descriptor.
        QTest::newRow("truncated section") << BuildPe(s) << false << QStringList();
        s.truncateAt = -1;
        s.terminated = false;
        // Every descriptor in the unterminated table names the same "x.dll". The read fails, yet
        // the list still holds that name once.
        QTest::newRow("table without its end") << BuildPe(s) << false << QStringList{"x.dll"};
        QTest::newRow("not a PE") << QByteArray("MZ but nothing else") << false << QStringList();
        QTest::newRow("empty file") << QByteArray() << false << QStringList();
    }

    void peImports()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, ok);
        QFETCH(QStringList, modules);
        // The list starts non-empty. This shows that the reader replaces its contents in every
        // row, including the failing ones that expect an empty list.
        QStringList got{"left over"};
        QCOMPARE(ReadPeImports(image, got), ok);
        QCOMPARE(got, modules);
    }

    // A program, its DLLs beside it and on PATH, a cycle, a system DLL and a missing one.
    void peWalk()
    {
        QTemporaryDir tmp;
        const QString prog = tmp.filePath("app/prog.exe");
        auto pe = [](QStringList modules) {
            TPeLayout s;
            s.modules = modules;
            return BuildPe(s);
        };
        // KERNEL32.DLL is a system DLL and must not appear. a.dll is found beside the program as
        // "A.Dll", and the walk keeps the spelling on disk. c.dll exists nowhere.
        QVERIFY(WriteFile(prog, pe({"KERNEL32.DLL", "a.dll", "c.dll"})));
        QVERIFY(WriteFile(tmp.filePath("app/A.Dll"), pe({"b.dll", "user32.dll"})));
        // b.dll lies only in the second PATH entry, because the first entry does not exist. It
        // imports a.dll back, which forms a cycle that must not list a.dll twice.
        QVERIFY(WriteFile(tmp.filePath("path/b.dll"), pe({"a.dll", "d.dll"})));
        // A system DLL that happens to lie beside the program is neither walked nor listed.
        QVERIFY(WriteFile(tmp.filePath("app/user32.dll"), pe({"hidden.dll"})));
        QVERIFY(WriteFile(tmp.filePath("cwd/d.dll"), QByteArray("not a PE at all")));
        TDependencyEnvironment env = NoSystem();
        env.currentDir = tmp.filePath("cwd");
        env.searchPath = {tmp.filePath("nothing"), tmp.filePath("path")};
        // The walk must discard this stale entry rather than append to it.
        QStringList out{"stale"};
        ListDllDependencies(prog, out, env);
        // d.dll in the current directory is no PE image: the name stays unresolved.
        QCOMPARE(out, (QStringList{tmp.filePath("app/A.Dll"), tmp.filePath("path/b.dll"),
                                   "c.dll", "d.dll"}));
    }

    void elfNeededNames_data()
    {
        QTest::addColumn<QStringList>("needed");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("plain names") << QStringList{"libz.so.1", "libfoo.so"}
                                     << QStringList{"libz.so.1", "libfoo.so"};
        QTest::newRow("absolute path") << QStringList{"/etc/hostname", "libz.so.1"}
                                       << QStringList{"libz.so.1"};
        // A name that climbs out of the directories with ".." is dropped entirely, not shortened
        // to its last part.
        QTest::newRow("climbing path") << QStringList{"../../../../../etc/passwd"}
                                       << QStringList();
        QTest::newRow("path below a directory") << QStringList{"lib/libx.so"} << QStringList();
        QTest::newRow("dot names") << QStringList{".", ".."} << QStringList();
    }

    // Only plain names reach the walk: a name with a slash is a path, loaded from wherever it
    // points (the IDE's working directory for a relative one).
    void elfNeededNames()
    {
        QFETCH(QStringList, needed);
        QFETCH(QStringList, kept);
        TElfInfo info;
        // The machine value 62 is the same one the walk tests use for programs of their own kind.
        QVERIFY(ReadElfInfo(BuildElf(needed, 62), info));
        QCOMPARE(info.needed, kept);
    }

    // Names resolve only to libraries of the program's own kind through that kind's search
    // rules. "@/" stands for the test directory: the program lies in app/, the current
    // directory is cwd/, PATH is path/, the ELF default directory is sys/.
    void walkKeepsToTheProgramsKind_data()
    {
        QTest::addColumn<bool>("pe");
        QTest::addColumn<QStringList>("needs");
        QTest::addColumn<QStringList>("files"); // path=kind
        QTest::addColumn<QStringList>("expected");
        // Names with a slash never reach a search. They are dropped from the output, even when a
        // file exists at that relative place, as the next row shows.
        QTest::newRow("ELF: absolute path")
            << false << QStringList{"/etc/hostname"} << QStringList() << QStringList();
        QTest::newRow("ELF: climbing path")
            << false << QStringList{"../../../../../../../../../../etc/passwd"} << QStringList()
            << QStringList();
        QTest::newRow("ELF: path below the program")
            << false << QStringList{"lib/libdep.so"} << QStringList{"app/lib/libdep.so=elf"}
            << QStringList();
        QTest::newRow("ELF: plain name through DT_RUNPATH")
            << false << QStringList{"libdep.so"} << QStringList{"app/lib/libdep.so=elf"}
            << QStringList{"@/app/lib/libdep.so"};
        // The DT_RUNPATH candidate is a text file and the default-directory candidate has another
        // machine value. Both are rejected, so the name stays bare.
        QTest::newRow("ELF: text file and other machine passed over")
            << false << QStringList{"libdep.so"}
            << QStringList{"app/lib/libdep.so=text", "sys/libdep.so=elf-arm"}
            << QStringList{"libdep.so"};
        QTest::newRow("PE: dot file in the current directory")
            << true << QStringList{".secretrc"} << QStringList{"cwd/.secretrc=text"}
            << QStringList{".secretrc"};
        // An import without an extension is searched as "bash.dll", so the ELF program named bash
        // on PATH is not taken. The walk never follows the libdep.so that program needs.
        QTest::newRow("PE: program on PATH named like the import")
            << true << QStringList{"bash"}
            << QStringList{"path/bash=elf-needing-libdep", "path/libdep.so=elf"}
            << QStringList{"bash.dll"};
        QTest::newRow("PE: a name without extension is a DLL")
            << true << QStringList{"helper"} << QStringList{"path/helper.dll=pe"}
            << QStringList{"@/path/helper.dll"};
        QTest::newRow("PE: DLL of another machine passed over")
            << true << QStringList{"x.dll"} << QStringList{"app/x.dll=pe64", "path/x.dll=pe"}
            << QStringList{"@/path/x.dll"};
        // The current directory is searched after the program's own directory, so a rejected file
        // beside the program lets the next candidate win.
        QTest::newRow("PE: text file beside the program passed over")
            << true << QStringList{"y.dll"} << QStringList{"app/y.dll=text", "cwd/y.dll=pe"}
            << QStringList{"@/cwd/y.dll"};
        // An ELF file beside a PE program is not accepted as the DLL. Its DT_NEEDED and
        // $ORIGIN/lib therefore never lead to app/lib/libdep.so.
        QTest::newRow("PE: ELF library's needs never walked")
            << true << QStringList{"libdep.so"}
            << QStringList{"app/libdep.so=elf-needing-libdep", "app/lib/libdep.so=elf"}
            << QStringList{"libdep.so"};
    }

    void walkKeepsToTheProgramsKind()
    {
        QFETCH(bool, pe);
        QFETCH(QStringList, needs);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        // Each row's "path=kind" item picks its bytes from this table. An unknown kind fails the
        // row by name, so a row with a typo cannot pass by accident.
        const QHash<QString, QByteArray> kinds{
            {"pe", BuildPeFor({})},
            {"pe64", BuildPeFor({}, true)},
            {"elf", BuildElf({}, 62)},
            {"elf-arm", BuildElf({}, 183)},
            {"elf-needing-libdep", BuildElf({"libdep.so"}, 62, "$ORIGIN/lib")},
            {"text", "plain text, no image"}};
        for (const QString &file : files) {
            const QString kind = file.section('=', 1);
            QVERIFY2(kinds.contains(kind), qPrintable(kind));
            QVERIFY(WriteFile(tmp.filePath(file.section('=', 0, 0)), kinds.value(kind)));
        }
        const QString program = tmp.filePath("app/prog");
        // ELF programs carry "$ORIGIN/lib" as DT_RUNPATH, which is how the row "plain name through
        // DT_RUNPATH" finds app/lib.
        QVERIFY(WriteFile(program, pe ? BuildPeFor(needs) : BuildElf(needs, 62, "$ORIGIN/lib")));
        TDependencyEnvironment env = NoSystem();
        env.currentDir = tmp.filePath("cwd");
        env.searchPath = {tmp.filePath("path")};
        env.defaultDirs = {tmp.filePath("sys")};
        QStringList out{"stale"};
        ListDllDependencies(program, out, env);
        // The temporary path is replaced by "@" so the rows can state paths without knowing where
        // the directory was made.
        QCOMPARE(out.replaceInStrings(tmp.path(), "@"), expected);
    }

    void systemLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("linux");
        // IsSystemDll matches without regard to case, as the upper-case KERNEL32.DLL row shows.
        QTest::newRow("kernel32") << "KERNEL32.DLL" << true << false;
        QTest::newRow("shell32") << "shell32.dll" << true << false;
        QTest::newRow("a user dll") << "php5ts.dll" << false << false;
        QTest::newRow("libc") << "libc.so.6" << false << true;
        QTest::newRow("loader") << "ld-linux-x86-64.so.2" << false << true;
        QTest::newRow("libm") << "libm.so.6" << false << true;
        // libstdc++ and Qt are not base system libraries, so the walk still lists them.
        QTest::newRow("C++ runtime is deployed") << "libstdc++.so.6" << false << false;
        QTest::newRow("Qt") << "libQt6Core.so.6" << false << false;
    }

    void systemLists()
    {
        QFETCH(QString, name);
        QFETCH(bool, windows);
        QFETCH(bool, linux);
        QCOMPARE(IsSystemDll(name), windows);
        QCOMPARE(IsBaseSystemLibrary(name), linux);
    }

    void elfOfThisProgram()
    {
        TElfInfo info;
        // The test binary itself serves as a real ELF image, linked against Qt Core and the C
        // library.
        QVERIFY(ReadElfInfo(ReadAll(QCoreApplication::applicationFilePath()), info));
        QVERIFY(info.needed.contains("libQt6Core.so.6"));
        QVERIFY(info.needed.contains("libc.so.6"));
        QCOMPARE(info.is64, QT_POINTER_SIZE == 8);
        QVERIFY(info.machine != 0);
    }

    // The walk agrees with the loader itself (asked through ldd, outside the IDE's code).
    void elfWalkMatchesTheLoader()
    {
        const QString self = QCoreApplication::applicationFilePath();
        QProcess ldd;
        ldd.start("ldd", {self});
        if (!ldd.waitForStarted(5000))
            QSKIP("ldd is not available");
        QVERIFY(ldd.waitForFinished(30000));
        QSet<QString> expected;
        const QString listing = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        for (const QString &line : listing.split('\n')) {
            // Only lines of the form "name => path (address)" name a resolved library. Other lines
            // carry no arrow and are skipped.
            const int arrow = line.indexOf(" => ");
            if (arrow < 0)
                continue;
            const QString path = line.mid(arrow + 4).section(" (", 0, 0).trimmed();
            // The walk leaves out base system libraries, so they are removed from the loader's
            // answer as well. Canonical paths make symbolic links compare equal.
            if (!IsBaseSystemLibrary(QFileInfo(path).fileName()))
                expected.insert(QFileInfo(path).canonicalFilePath());
        }
        QStringList out;
        // No environment is passed, so the default one is used and the search is the real one of
        // this machine.
        ListDllDependencies(self, out);
        QSet<QString> got;
        for (const QString &path : out) {
            QVERIFY2(QFileInfo(path).isAbsolute() && QFileInfo::exists(path), qPrintable(path));
            got.insert(QFileInfo(path).canonicalFilePath());
        }
        // More than two entries must be expected. This keeps the comparison from passing on two
        // empty sets.
        QVERIFY(expected.size() > 2);
        QCOMPARE(got, expected);
    }

    void elfSearchLists_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("runpath");
        QTest::newRow("DT_RUNPATH with $ORIGIN") << "qvdepprog" << true;
        QTest::newRow("DT_RPATH with $ORIGIN") << "qvdepold" << false;
    }

    void elfSearchLists()
    {
        QFETCH(QString, program);
        QFETCH(bool, runpath);
        const QString path = Fixture + "/" + program;
        TElfInfo info;
        QVERIFY(ReadElfInfo(ReadAll(path), info));
        QCOMPARE(info.hasRunpath, runpath);
        // value(0) yields an empty string when the list is empty, so a missing entry fails the
        // comparison instead of crashing.
        QCOMPARE(runpath ? info.runpath.value(0) : info.rpath.value(0), QString("$ORIGIN/lib"));
        QStringList out;
        ListDllDependencies(path, out);
        QVERIFY2(out.contains(Fixture + "/lib/libqvdepa.so"), qPrintable(out.join('\n')));
        // Found only through the first library's own DT_RUNPATH (or the program's DT_RPATH).
        QVERIFY2(out.contains(Fixture + "/lib/more/libqvdepb.so"), qPrintable(out.join('\n')));
        // libc is a base system library, so it must not appear anywhere in the joined output.
        QVERIFY(!out.join('\n').contains("libc.so"));
    }

    void elfFromAnotherPlaceStillUsesItsOrigin()
    {
        // A copy of the tree elsewhere resolves against the copy, not the build.
        QTemporaryDir tmp;
        // Only the program and its two libraries are copied, keeping the same relative layout.
        // $ORIGIN then resolves against the copy.
        for (const char *rel : {"qvdepprog", "lib/libqvdepa.so", "lib/more/libqvdepb.so"})
            QVERIFY(WriteFile(tmp.filePath(rel), ReadAll(Fixture + "/" + QLatin1String(rel))));
        QStringList out;
        ListDllDependencies(tmp.filePath("qvdepprog"), out);
        QVERIFY(out.contains(tmp.filePath("lib/libqvdepa.so")));
        QVERIFY(out.contains(tmp.filePath("lib/more/libqvdepb.so")));
        // Without the libraries the names stay bare, for the user to see what is missing.
        QVERIFY(QFile::remove(tmp.filePath("lib/more/libqvdepb.so")));
        // With NoSystem no default directory can supply the removed library, so its name stays
        // bare. The same list is reused, which also checks that it is replaced.
        ListDllDependencies(tmp.filePath("qvdepprog"), out, NoSystem());
        QVERIFY(out.contains("libqvdepb.so"));
    }

    void ldCache_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // New layout: header, entries of 24 bytes, strings counted from the header.
        QByteArray fresh(48 + 24 + 64, '\0');
        fresh.replace(0, 20, "glibc-ld.so.cache1.1");
        Put32(fresh, 20, 1);
        Put32(fresh, 48, 0x303);
        Put32(fresh, 52, 72);
        Put32(fresh, 56, 82);
        fresh.replace(72, 9, "libz.so.1");
        fresh.replace(82, 21, "/opt/lib/libz.so.1.23");
        QTest::newRow("new layout") << fresh << "libz.so.1" << "/opt/lib/libz.so.1.23";
        // Old layout: entries of 12 bytes, strings counted from the end of the entries.
        QByteArray old(16 + 12 + 40, '\0');
        old.replace(0, 11, "ld.so-1.7.0");
        Put32(old, 12, 1);
        Put32(old, 16, 3);
        Put32(old, 20, 0);
        Put32(old, 24, 10);
        old.replace(28, 9, "libq.so.2");
        old.replace(38, 14, "/usr/libq.so.2");
        QTest::newRow("old layout") << old << "libq.so.2" << "/usr/libq.so.2";
        QByteArray wild = fresh;
        // The claimed count exceeds what the bytes can hold. The reader must still return the one
        // real entry rather than read past the end.
        Put32(wild, 20, 0x7fffffff); // far more entries than bytes
        QTest::newRow("count beyond the file") << wild << "libz.so.1" << "/opt/lib/libz.so.1.23";
        QTest::newRow("not a cache") << QByteArray("hello") << "" << "";
        // Thirty bytes are shorter than the 48-byte header, so nothing is returned.
        QTest::newRow("cut header") << fresh.left(30) << "" << "";
    }

    void ldCache()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, path);
        const QList<TLdCacheEntry> entries = ReadLdCache(bytes);
        // Only the first entry is checked. An empty result maps to empty strings, which are the
        // expected values of the two rejected rows.
        QCOMPARE(entries.isEmpty() ? QString() : entries.first().name, name);
        QCOMPARE(entries.isEmpty() ? QString() : entries.first().path, path);
    }

    void realLdCacheKnowsTheCLibrary()
    {
        const QByteArray bytes = ReadAll("/etc/ld.so.cache");
        if (bytes.isEmpty())
            QSKIP("no loader cache on this machine");
        bool found = false;
        for (const TLdCacheEntry &e : ReadLdCache(bytes))
            found = found || (e.name == "libc.so.6" && QFileInfo::exists(e.path));
        QVERIFY(found);
    }

    // Truncated and corrupted copies of a real program: the reader ends, never reads outside.
    void damagedElf()
    {
        const QByteArray original = ReadAll(QCoreApplication::applicationFilePath());
        TElfInfo whole;
        QVERIFY(ReadElfInfo(original, whole));
        // The cuts fall before, inside and after the 58 bytes the header read needs, and then well
        // into the program headers and the rest of the file.
        const QList<qsizetype> cuts{0, 4, 16, 40, 57, 64, 200, 4096, original.size() / 3,
                                    original.size() / 2, original.size() - 1};
        for (qsizetype cut : cuts) {
            TElfInfo info;
            const bool ok = ReadElfInfo(original.left(cut), info);
            QCOMPARE(ok, cut >= 58); // the header's last field read ends at 58
            // A partial read may return fewer names, but never a name that the whole file lacks.
            for (const QString &name : info.needed)
                QVERIFY2(whole.needed.contains(name), qPrintable(name));
        }
        // A fixed seed makes every run flip the same bytes, so any failure can be repeated.
        QRandomGenerator random(17);
        for (int round = 0; round < 300; ++round) {
            // Only the first 64 KiB are used, to keep the 300 rounds quick.
            QByteArray copy = original.left(qMin(original.size(), 64 * 1024));
            const int flips = 1 + int(random.bounded(16));
            for (int i = 0; i < flips; ++i) {
                // Mostly the header and program headers, where offsets and counts live.
                const int at = random.bounded(2) ? int(random.bounded(qMin(copy.size(), 1024)))
                                                 : int(random.bounded(copy.size()));
                copy[at] = char(random.bounded(256));
            }
            TElfInfo info;
            ReadElfInfo(copy, info);
            // The program must survive the corrupt copy, and the bound on the count catches a read
            // that runs wild over garbage entries.
            QVERIFY(info.needed.size() <= 4096);
        }
    }

    void damagedFilesInAWalk()
    {
        // A program whose library is a cut copy of a real one: listed, not read further.
        QTemporaryDir tmp;
        const QByteArray prog = ReadAll(Fixture + "/qvdepprog");
        QVERIFY(WriteFile(tmp.filePath("qvdepprog"), prog));
        QVERIFY(WriteFile(tmp.filePath("lib/libqvdepa.so"),
                          ReadAll(Fixture + "/lib/libqvdepa.so").left(300)));
        QStringList out;
        ListDllDependencies(tmp.filePath("qvdepprog"), out, NoSystem());
        // Found by its header, but what it needs cannot be read: nothing further.
        QVERIFY(out.contains(tmp.filePath("lib/libqvdepa.so")));
        QVERIFY(!out.join('\n').contains("libqvdepb"));
        // The list still holds the previous walk's result. A missing program must leave it empty.
        ListDllDependencies(tmp.filePath("missing"), out, NoSystem());
        QCOMPARE(out, QStringList());
        ListDllDependencies(tmp.path(), out, NoSystem()); // a directory
        QCOMPARE(out, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDepends)
#include "tst_depends.moc"
