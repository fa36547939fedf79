// The tags tool: golden files (data/*.php beside the expected *.tags and, for a faulty
// source, *.err; *.args holds extra arguments), the project mode with its makefile and
// progress lines, the definition limit, entries that are no regular files, the faults the
// tool reports, and the parser's handling of the PHP 5 switch and of sources it must survive.
#include "feutils/feutils.h"
#include "phptagger.h"
#include "testroot.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString Tool = QStringLiteral(QV_BIN_DIR "/qmttags");

struct TRun {
    QByteArray out, err;
    int exitCode = -1;
    bool finished = false;
};

// A literal with its NUL bytes.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every embedded NUL and drops only the
    // last one. For example, Bytes("a\0b") has N = 4 and gives three bytes, where
    // QByteArray("a\0b") would stop at the first NUL and give just "a".
    return QByteArray(text, qsizetype(N - 1));
}

// Starts the tool in dir with args and waits for it, so relative file names in args resolve
// against dir. It returns both streams, the exit code, and whether the process ended in time.
TRun RunTool(const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
#ifndef __SANITIZE_ADDRESS__
    // A tool that reads without bound fails here at 2 GB instead of taking the machine (the
    // address sanitizer reserves far more address space, so its builds go without).
    p.setChildProcessModifier([] {
        // rlim_t(2) << 30 is 2^31 bytes. Soft and hard limits are equal, so the child cannot raise
        // its own limit again.
        const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
        // The modifier runs in the child between fork and exec, so only the tool gets the limit,
        // never the test process.
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    p.start(Tool, args);
    // Returns false after 30 s without an exit, or if the start failed. The streams are still read
    // afterwards, and the QProcess destructor ends a child that is still running.
    const bool finished = p.waitForFinished(30000);
    // The braces fill out, err, exitCode, finished in the order the struct declares them.
    return {p.readAllStandardOutput(), p.readAllStandardError(), p.exitCode(), finished};
}

} // namespace

class TestQmtTags : public QObject {
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void projectMode();
    void specialFiles_data();
    void specialFiles();
    void limitDefs_data();
    void limitDefs();
    void php5Switch();
    void survivesHostileSources_data();
    void survivesHostileSources();
    void faults_data();
    void faults();
    void declarations_data();
    void declarations();
};

void TestQmtTags::golden_data()
{
    QTest::addColumn<QString>("source");
    const QDir data(QStringLiteral(QV_TEST_DATA_DIR));
    // Only regular files match, so one row is made per golden source and each row is named after
    // its file.
    const QStringList sources = data.entryList({QStringLiteral("*.php")}, QDir::Files);
    // A wrong or empty data directory would otherwise give zero rows, and the test would pass
    // without checking anything.
    QVERIFY(sources.size() >= 10);
    for (const QString &s : sources)
        QTest::newRow(qPrintable(s)) << s;
}

void TestQmtTags::golden()
{
    QFETCH(QString, source);
    const QString data = QStringLiteral(QV_TEST_DATA_DIR);
    // Drops ".php" (four characters): "cart.php" becomes "cart", which then finds cart.args,
    // cart.tags and cart.err.
    const QString base = source.left(source.size() - 4);
    // Splitting on runs of whitespace with empty parts skipped means empty contents add no
    // argument, and a trailing newline adds no empty string.
    const QStringList args = QString::fromUtf8(ReadAll(data + "/" + base + ".args"))
                                 .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // The options come first and the source name last, as on a command line.
    const TRun run = RunTool(args + QStringList{source}, data);
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(ReadAll(data + "/" + base + ".tags")));
    const QByteArray err = ReadAll(data + "/" + base + ".err");
    QCOMPARE(QString::fromUtf8(run.err), QString::fromUtf8(err));
    // The expected exit code is 1 exactly when the expected stderr has content, else 0.
    QCOMPARE(run.exitCode, err.isEmpty() ? 0 : 1);
}

void TestQmtTags::projectMode()
{
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    // The subdirectory gives one project entry a path with a separator in it.
    QDir().mkpath(dir + "/lib");
    WriteAll(dir + "/main.php", "<?php\nfunction main() {}\n");
    WriteAll(dir + "/lib/cart.php", "<?php\nclass Cart {\n}\n");
    // A lone closing brace makes a syntax error, yet the files after it are still expected to be
    // processed.
    WriteAll(dir + "/bad.php", "<?php\n}\n");
    // notes.txt holds a function but is listed with 3 instead of 0. The expected output has no tag
    // from it, and the header counts 3 files, so only the entries marked 0 take part.
    WriteAll(dir + "/notes.txt", "function not_php() {}\n");
    // The makefile uses CRLF line ends and a backslash in "lib\cart.php". The tag line expects
    // "lib/cart.php", while the progress line keeps the backslash.
    WriteAll(dir + "/shop.qvmak",
             "[base]\r\nprojectName=shop\r\nprojectDirectory=" + dir.toUtf8()
                 + "\r\n[FILES]\r\nmain.php=0\r\nlib\\cart.php=0\r\nbad.php=0\r\n"
                   "notes.txt=3\r\n[libUse]\r\n");
    // The run starts in the temp directory, not the project, so sources must be found through
    // projectDirectory. A limit of 3 drops nothing here, because there are only two definitions.
    const TRun run = RunTool({"-p", "--limit-defs", "3", "-m", dir + "/shop.qvmak"},
                             QDir::tempPath());
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("main\tmain.php\t2;\"\tf\tparameters:()\tend-line:2\n"
                            "Cart\tlib/cart.php\t2;\"\tc\tend-line:3\n"));
    // Each ">>> name" line follows that file's diagnostics, as bad.php shows. The trailing empty
    // element means stderr ends with a newline.
    QCOMPARE(QString::fromUtf8(run.err).split('\n'),
             (QStringList{">>> # 3", ">>> main.php", ">>> lib\\cart.php",
                          "bad.php:2: syntax error, unexpected '}' -- near line 2",
                          ">>> bad.php", ""}));
    const TRun missing = RunTool({"-p", "-m", dir + "/none.qvmak"}, dir);
    QVERIFY(missing.err.contains("none.qvmak:0: cannot read the makefile -- near line 0"));
    // A makefile that is a pipe nobody writes to is unreadable, not a wait for ever.
    QCOMPARE(mkfifo(QFile::encodeName(dir + "/pipe.qvmak").constData(), 0600), 0);
    const TRun pipe = RunTool({"-p", "-m", dir + "/pipe.qvmak"}, dir);
    // This is checked before the message, so a hang fails as a hang and not as missing text.
    QVERIFY(pipe.finished);
    QVERIFY(pipe.err.contains("pipe.qvmak:0: cannot read the makefile -- near line 0"));
    // An unknown option gives 2, kept apart from the 1 used for reported faults.
    QCOMPARE(RunTool({"-x"}, dir).exitCode, 2);
}

void TestQmtTags::specialFiles_data()
{
    QTest::addColumn<QString>("entry"); // what x.php is
    QTest::addColumn<QString>("message");
    const QString notRegular = QStringLiteral("not a regular file, skipped");
    // The entry column is either a keyword the test acts on or, when it starts with '/', an
    // absolute path that x.php is linked to.
    QTest::newRow("pipe") << "fifo" << notRegular;
    QTest::newRow("link to a pipe") << "link to fifo" << notRegular;
    // Reading /dev/zero never reaches end of file, so the tool must judge the entry before reading
    // it.
    QTest::newRow("endless device") << "/dev/zero" << notRegular;
    QTest::newRow("directory") << "directory" << notRegular;
    // The file is one step above the tool's 32 MB bound, so the size check is exercised right at
    // its edge.
    QTest::newRow("over the size limit") << "33 MB" << "larger than 32 MB, skipped";
}

// Whatever stands in the list, the run ends, reads a bounded amount, says which entry it
// skipped in the form the IDE recognises, and still tags the other files.
void TestQmtTags::specialFiles()
{
    QFETCH(QString, entry);
    QFETCH(QString, message);
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    const QByteArray x = QFile::encodeName(dir + "/x.php");
    if (entry == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(x.constData(), 0600), 0);
    } else if (entry == QLatin1String("link to fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);
        // The link target "pipe" is relative and resolves against the link's own directory, so
        // x.php ends up pointing at the FIFO.
        QVERIFY(QFile::link(QStringLiteral("pipe"), dir + "/x.php"));
    } else if (entry.startsWith(QLatin1Char('/'))) {
        QVERIFY(QFile::link(entry, dir + "/x.php"));
    } else if (entry == QLatin1String("directory")) {
        QVERIFY(QDir(dir).mkdir(QStringLiteral("x.php")));
    } else {
        QFile big(dir + "/x.php");
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("<?php\nfunction big() {}\n");
        // 33 << 20 is 34603008 bytes. The PHP text stays at the start and resize fills the rest
        // with zeros.
        QVERIFY(big.resize(qint64(33) << 20)); // sparse: costs no disk
    }
    WriteAll(dir + "/ok.php", "<?php\nfunction fine() {}\n");
    const QString skipped = "x.php:0: " + message + " -- near line 0";
    const QByteArray fine = "fine\tok.php\t2;\"\tf\tparameters:()\tend-line:2\n";

    // x.php is named first, so a hang or crash on it would also lose ok.php's tag.
    const TRun files = RunTool({"x.php", "ok.php"}, dir);
    QVERIFY2(files.finished, "the tool hung");
    QCOMPARE(QString::fromUtf8(files.err), skipped + "\n");
    QCOMPARE(files.out, fine);
    // The exit code is 1 even though ok.php was tagged, because a skipped entry still counts as a
    // reported fault.
    QCOMPARE(files.exitCode, 1);

    // Unlike the makefile in projectMode, this one uses LF line ends and a lower-case [files]
    // heading, and both forms must be accepted.
    WriteAll(dir + "/p.qvmak", "[base]\nprojectDirectory=" + dir.toUtf8()
                                   + "\n[files]\nx.php=0\nok.php=0\n");
    const TRun project = RunTool({"-p", "--limit-defs", "3", "-m", dir + "/p.qvmak"}, dir);
    QVERIFY2(project.finished, "the tool hung");
    // As with bad.php, the skip message comes before x.php's progress line, and the header counts
    // both entries.
    QCOMPARE(QString::fromUtf8(project.err).split('\n'),
             (QStringList{">>> # 2", skipped, ">>> x.php", ">>> ok.php", ""}));
    QCOMPARE(project.out, fine);

    // The skip line must parse as an error line with pattern index 0, giving back x.php and the
    // exact message.
    const TErrorLineMatch m = MatchErrorLine(skipped);
    QVERIFY(m.matched);
    QCOMPARE(m.pattern, 0);
    QCOMPARE(m.file, QStringLiteral("x.php"));
    QCOMPARE(m.message, message);
}

void TestQmtTags::limitDefs_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // The helpers column lists the file of each unqualified, non-method helper tag, in output
    // order.
    QTest::addColumn<QStringList>("helpers"); // files of the helper tags written, in order
    QTest::addColumn<int>("methods");         // K::helper tags written

    // Each file defines helper and HELPER globally, so four such tags appear when nothing is
    // dropped.
    const QStringList all{"a.php", "a.php", "b.php", "b.php"};
    QTest::newRow("no limit") << QStringList{} << 0 << all << 2;
    QTest::newRow("zero keeps all") << QStringList{"--limit-defs", "0"} << 0 << all << 2;
    // A limit of 3 keeps a.php's two and only one from b.php, so the count is not reset between
    // files.
    QTest::newRow("counted over the whole run")
        << QStringList{"--limit-defs", "3"} << 0 << QStringList{"a.php", "a.php", "b.php"} << 2;
    // With a limit of 1, only one K::helper method tag appears as well, while with 3 both remain.
    QTest::newRow("one") << QStringList{"--limit-defs", "1"} << 0 << QStringList{"a.php"} << 1;
    // A rejected value exits with 2, and the expected columns hold no tags at all.
    QTest::newRow("not a number") << QStringList{"--limit-defs", "x"} << 2 << QStringList{} << 0;
    QTest::newRow("negative") << QStringList{"--limit-defs", "-1"} << 2 << QStringList{} << 0;
}

void TestQmtTags::limitDefs()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, helpers);
    QFETCH(int, methods);
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    // Case differs but PHP calls them one function; the method and the other namespace's
    // function are other names and always written.
    const QByteArray defs = "<?php\nif (X) { function helper() {} }\n"
                            "else { function HELPER() {} }\n"
                            "class K { function helper() {} }\n";
    WriteAll(dir + "/a.php", defs);
    // The namespaced function carries namespace:N and is counted apart from the global ones.
    WriteAll(dir + "/b.php", defs + "namespace N;\nfunction helper() {}\n");
    WriteAll(dir + "/p.qvmak", "[base]\nprojectDirectory=" + dir.toUtf8()
                                   + "\n[files]\na.php=0\nb.php=0\n");
    // The options row is placed between -p and -m, where the tool expects its switches.
    const TRun run = RunTool(QStringList{"-p"} + options + QStringList{"-m", dir + "/p.qvmak"},
                             dir);
    QCOMPARE(run.exitCode, exitCode);
    QStringList files;
    int methodTags = 0, namespaced = 0;
    for (const QByteArray &line : run.out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // Fields are name, file, address, kind and so on. Lower-casing the name counts both helper
        // and HELPER. Short lines, such as the empty one after the final newline, are skipped.
        if (f.size() < 4 || f[0].toLower() != "helper")
            continue;
        // The method test runs before the namespace test, so a method line is never counted as
        // namespaced.
        if (line.contains("\tm\t"))
            ++methodTags;
        else if (line.contains("namespace:N"))
            ++namespaced;
        else
            files << QString::fromUtf8(f[1]);
    }
    QCOMPARE(files, helpers);
    QCOMPARE(methodTags, methods);
    // The namespaced function must appear exactly once on success and never when the option is
    // rejected.
    QCOMPARE(namespaced, exitCode == 0 ? 1 : 0);
}

void TestQmtTags::php5Switch()
{
    const std::string src = "<?php\nenum Suit { case A; }\n";
    // By default the enum declaration yields two tags. With php5 set it yields none, so the switch
    // turns off enum as a declaration.
    QCOMPARE(qmttags::ParsePhp(src).tags.size(), size_t(2));
    qmttags::TagOptions php5;
    php5.php5 = true;
    QCOMPARE(qmttags::ParsePhp(src, php5).tags.size(), size_t(0));
}

void TestQmtTags::survivesHostileSources_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("tags");

    // A null QByteArray becomes a string_view with size 0, so the parser must cope with empty
    // input.
    QTest::newRow("empty") << QByteArray() << true << 0;
    // Text before any open tag is HTML, so the function written there is not tagged.
    QTest::newRow("html only") << QByteArray("<p>function x() {}</p>") << true << 0;
    QTest::newRow("open tag at end") << QByteArray("<?php") << true << 0;
    // After ->, :: and ?->, keywords are member names, not declarations. Only f counts.
    QTest::newRow("keyword as member name")
        << QByteArray("<?php\n$a->class; $a::function(); $b?->enum;\nfunction f() {}") << true
        << 1;
    QTest::newRow("unterminated heredoc") << QByteArray("<?php\n$a = <<<X\nabc\n") << false
                                          << 0;
    QTest::newRow("unterminated interpolation") << QByteArray("<?php\n$a = \"{$b[\";") << false
                                                << 0;
    // 5000 nested braces inside one function must not stop the parse, and the function is still
    // tagged once.
    QTest::newRow("deep nesting") << QByteArray("<?php\nfunction f() {" + QByteArray(5000, '{')
                                                + QByteArray(5000, '}') + "}")
                                  << true << 1;
    // Bytes keeps the NUL. The parse is marked as failed, yet one tag still comes out.
    QTest::newRow("binary junk") << Bytes("<?php\n\0\xff\xfe class \x80 {") << false
                                 << 1;
    QTest::newRow("lonely class keyword") << QByteArray("<?php class") << true << 0;
    QTest::newRow("use at the end") << QByteArray("<?php\nuse A\\{B as") << false << 0;
    QTest::newRow("namespace at the end") << QByteArray("<?php\nnamespace") << true << 0;
    // The namespace block is never closed, so ok is false, yet class B is still tagged.
    QTest::newRow("unclosed braced namespace")
        << QByteArray("<?php\nnamespace A {\nclass B {}\n") << false << 1;
    // namespace\f() is a call through the current namespace, so it opens no namespace and B is
    // tagged as usual.
    QTest::newRow("namespace operator is no declaration")
        << QByteArray("<?php\nnamespace\\f();\nclass B {}") << true << 1;
    // Found by fuzzing: the parser stepped past the end of the tokens.
    QTest::newRow("ends inside a parameter list") << QByteArray("<?php function f(") << false
                                                  << 1;
}

void TestQmtTags::survivesHostileSources()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ok);
    QFETCH(int, tags);
    // The size is given explicitly so that embedded NULs reach the parser instead of ending the
    // input.
    const qmttags::ParseResult r =
        qmttags::ParsePhp(std::string_view(source.constData(), size_t(source.size())));
    QCOMPARE(r.ok, ok);
    QCOMPARE(int(r.tags.size()), tags);
}

void TestQmtTags::faults_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");
    // For a sound source the expected line is 0, because faults() compares errorLine only when ok
    // is false.
    QTest::addColumn<QString>("message"); // empty: the source is sound
    QTest::addColumn<int>("tags");

    // Brackets: the first one that does not pair up, or the innermost left open at the end.
    QTest::newRow("call never closed")
        << QByteArray("<?php\nfoo(1;\nfunction g() {}\n") << 4
        << "syntax error, unclosed '(' on line 2" << 1;
    QTest::newRow("parameter list never closed")
        << QByteArray("<?php\nfunction f($a {\n}\n") << 4
        << "syntax error, unclosed '(' on line 2" << 1;
    QTest::newRow("array never closed") << QByteArray("<?php\n$a = [1, 2;\n") << 3
                                        << "syntax error, unclosed '[' on line 2" << 0;
    QTest::newRow("attribute never closed")
        << QByteArray("<?php\n#[Pure\nfunction f() {}\n") << 4
        << "syntax error, unclosed '#[' on line 2" << 0;
    // A wrong closer is reported on its own line, 2, with the opener's line in the message.
    QTest::newRow("closed by a bracket of another kind")
        << QByteArray("<?php\nfoo(1];\nfunction g() {}\n") << 2
        << "syntax error, unclosed '(' on line 2 does not match ']'" << 1;
    QTest::newRow("brace closes a parenthesis")
        << QByteArray("<?php\nfunction f() {\n  g(1;\n}\n") << 4
        << "syntax error, unclosed '(' on line 3 does not match '}'" << 1;
    QTest::newRow("closing parenthesis too many") << QByteArray("<?php\nfoo());\n") << 2
                                                  << "syntax error, unexpected ')'" << 0;
    QTest::newRow("closing brace too many") << QByteArray("<?php\n}\n") << 2
                                            << "syntax error, unexpected '}'" << 0;
    // A bracket in HTML between ?> and <?php is not counted, and the '{' from the first PHP block
    // is closed in the second.
    QTest::newRow("brackets across a close tag")
        << QByteArray("<?php if (f()) { ?>\n<p>(</p>\n<?php } ?>\n") << 0 << "" << 0;

    // Heredoc starts PHP rejects; the rest of the file is still tagged.
    QTest::newRow("heredoc without a label")
        << QByteArray("<?php\n$a = <<<\nabc\n;\nfunction g() {}\n") << 2
        << "syntax error, '<<<' without a heredoc label" << 1;
    QTest::newRow("heredoc label followed by code")
        << QByteArray("<?php\n$a = <<<EOT;\nfunction g() {}\n") << 2
        << "syntax error, no line break after the heredoc label" << 1;
    QTest::newRow("heredoc label with an open quote")
        << QByteArray("<?php\n$a = <<<\"EOT\nabc\nEOT;\nfunction g() {}\n") << 2
        << "syntax error, unclosed quote around the heredoc label" << 1;
    // A blank between <<< and the label is accepted, unlike the three heredoc starts above, which
    // are reported on the <<< line.
    QTest::newRow("blank before the label")
        << QByteArray("<?php\n$a = <<< EOT\nabc\nEOT;\nfunction g() {}\n") << 0 << "" << 1;
    // << and <<= used as shift operators must not be read as heredoc starts.
    QTest::newRow("shift operators")
        << QByteArray("<?php\n$a = $b << 2; $c <<= 1; $d = $e<<$f;\n") << 0 << "" << 0;

    // Bytes PHP rejects in code, and a constant name no tag line can hold.
    QTest::newRow("NUL in a function name")
        << Bytes("<?php\nfunction fo\0o() {}\n") << 2
        << "syntax error, unexpected character 0x00" << 0;
    QTest::newRow("NUL in a class name")
        << Bytes("<?php\nclass Ca\0rt {}\nfunction g() {}\n") << 2
        << "syntax error, unexpected character 0x00" << 2;
    QTest::newRow("control byte after a variable") << QByteArray("<?php\n$a\x01 = 1;\n") << 2
                                                   << "syntax error, unexpected character 0x01"
                                                   << 0;
    QTest::newRow("NUL in a defined name")
        << Bytes("<?php\ndefine('A\0B', 1);\nfunction g() {}\n") << 2
        << "constant name holds a control character" << 1;
    QTest::newRow("line break in a defined name")
        << QByteArray("<?php\n\ndefine(\"A\nB\", 1);\n") << 3
        << "constant name holds a control character" << 0;
    QTest::newRow("NUL in a string")
        << Bytes("<?php\n$a = 'x\0y' . \"\0\";\nfunction g() {}\n") << 0 << ""
        << 1;
    QTest::newRow("NUL and tab in a default value")
        << Bytes("<?php\nfunction f($a = \"x\0\ty\") {}\n") << 0 << "" << 1;
    QTest::newRow("NUL in comments")
        << Bytes("<?php\n// a\0b\n/* \0 */\nfunction g() {}\n") << 0 << "" << 1;
    QTest::newRow("NUL in inline HTML")
        << Bytes("a\0b<?php\nfunction g() {}\n") << 0 << "" << 1;
    // Inside {$...} the text is code again, so the NUL there is rejected.
    QTest::newRow("NUL in an interpolation")
        << Bytes("<?php\n$a = \"{$b[\0]}\";\n") << 2
        << "syntax error, unexpected character 0x00" << 0;
    // After __halt_compiler(); the rest is data, so the unbalanced brackets, quotes and <<< raise
    // nothing.
    QTest::newRow("data after __halt_compiler")
        << Bytes("<?php\nfunction g() {}\n__halt_compiler();\0\0{((\"'<<<\n") << 0
        << "" << 1;
    // As a member name after ?-> or ->, __halt_compiler ends nothing, and z is still tagged.
    QTest::newRow("member named __halt_compiler")
        << QByteArray("<?php\n$x?->__halt_compiler(); $x->__halt_compiler; function z() {}\n")
        << 0 << "" << 1;
    QTest::newRow("data after __HALT_COMPILER and a close tag")
        << QByteArray("<?php\n__HALT_COMPILER() ?>\0(") << 0 << "" << 0;

    // The first fault in the file is the one reported.
    QTest::newRow("heredoc before a bracket")
        << QByteArray("<?php\n$a = <<<\nfoo(1];\n") << 2
        << "syntax error, '<<<' without a heredoc label" << 0;
    QTest::newRow("bracket before an open string")
        << QByteArray("<?php\nfoo(1];\n$x = 'open\n") << 2
        << "syntax error, unclosed '(' on line 2 does not match ']'" << 0;
    QTest::newRow("open string, not the brace it leaves open")
        << QByteArray("<?php\nfunction f() {\n$x = 'open\n") << 3
        << "syntax error, unterminated string starting" << 1;
}

void TestQmtTags::faults()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    const qmttags::ParseResult r =
        qmttags::ParsePhp(std::string_view(source.constData(), size_t(source.size())));
    QCOMPARE(QString::fromStdString(r.errorMessage), message);
    QCOMPARE(r.ok, message.isEmpty());
    // QTEST compares against the row's "line" column, and errorLine counts only when the parse
    // failed.
    QTEST(r.ok ? 0 : r.errorLine, "line");
    QTEST(int(r.tags.size()), "tags");
    // Whatever the source, every tag line is one line of tab-separated fields.
    for (const qmttags::Tag &tag : r.tags) {
        // FormatTag builds the line with "f.php" as the file field, so the text before "\tf.php\t"
        // must be the name itself.
        const std::string line = qmttags::FormatTag(tag, "f.php");
        QVERIFY(std::none_of(line.begin(), line.end(),
                             [](char c) { return c == '\n' || c == '\r' || c == '\0'; }));
        // A name holding a tab would break this comparison, as would a name cut short by the
        // formatting.
        QCOMPARE(line.substr(0, line.find("\tf.php\t")), tag.name);
    }
}

// Declarations the tool writes, one source per row, through the real tool. "|" stands for a TAB
// in the expected lines; generated names of anonymous classes are compared as "Anon#".
void TestQmtTags::declarations_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("source"); // x.php
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("err");

    // An empty option list runs the tool with its defaults.
    const QStringList none;
    // Everything after __halt_compiler(); is skipped, so the unclosed class Phantom is neither
    // tagged nor reported.
    QTest::newRow("__halt_compiler ends the code")
        << none << QByteArray("<?php\nfunction g() {}\n__halt_compiler();\nclass Phantom {\n")
        << "g|x.php|2;\"|f|parameters:()|end-line:2\n" << "";
    QTest::newRow("a static member named __halt_compiler ends nothing")
        << none << QByteArray("<?php\n$x = Foo::__halt_compiler();\nfunction c() {}\n")
        << "c|x.php|3;\"|f|parameters:()|end-line:3\n" << "";
    QTest::newRow("a method named __halt_compiler ends nothing")
        << none
        << QByteArray("<?php\nclass A {\n  function __halt_compiler() {}\n  function b() {}\n}\n")
        << "A|x.php|2;\"|c|end-line:5\n"
           "__halt_compiler|x.php|3;\"|m|class:A|parameters:()|end-line:3\n"
           "b|x.php|4;\"|m|class:A|parameters:()|end-line:4\n"
        << "";
    // Line numbers after every stretch the tokenizer skips: blanks, comments, strings with
    // escapes and breaks, interpolated code, and long stretches.
    QTest::newRow("lines counted through strings and comments")
        << none
        << QByteArray("<?php\n$a = 'x\\\n\n';\n$b = \"{$c[\n1]}\\\n\";\n/* one\ntwo */\n"
                      "# note\n\n\t \r\n" "$d = '" + QByteArray(40, 'y') + "\n" +
                      QByteArray(40, 'z') + "';\nfunction f() {\n}\n")
        << "f|x.php|15;\"|f|parameters:()|end-line:16\n" << "";
    QTest::newRow("a line number of many digits")
        << none << QByteArray("<?php") + QByteArray(123456, '\n') + "function g() {}\n"
        << "g|x.php|123457;\"|f|parameters:()|end-line:123457\n" << "";
    QTest::newRow("-5: a hash before [ is a comment")
        << QStringList{"-5"} << QByteArray("<?php\n#[ not an attribute\nfunction f() {}\n")
        << "f|x.php|3;\"|f|parameters:()|end-line:3\n" << "";
    QTest::newRow("PHP 8: a hash before [ opens an attribute")
        << none << QByteArray("<?php\n#[Pure]\nfunction f() {}\n")
        << "f|x.php|3;\"|f|parameters:()|end-line:3\n" << "";
    // A bare <? opens code, but <?xml in the next row does not.
    QTest::newRow("short open tag")
        << none << QByteArray("<p><? function short_one() {} ?></p>\n")
        << "short_one|x.php|1;\"|f|parameters:()|end-line:1\n" << "";
    QTest::newRow("an xml declaration opens no code")
        << none
        << QByteArray("<p>An XML file starts with <?xml, that's all.</p>\n"
                      "<?php\nfunction f() {}\n")
        << "f|x.php|3;\"|f|parameters:()|end-line:3\n" << "";
    // Closures and arrow functions assigned to variables are tagged by the variable name without
    // the $. The use list stays out of the parameters. A closure passed as an argument, and a
    // plain value, give no tag.
    QTest::newRow("closures assigned to variables")
        << none
        << QByteArray("<?php\nnamespace N;\n$handler = function ($a, $b = 2) use ($c): int {\n"
                      "  return 1;\n};\n$twice = fn($x) => $x * 2;\n"
                      "$s = static function () {};\n$n = 1;\n$call = f(function () {});\n")
        << "handler|x.php|3;\"|f|namespace:N|parameters:($a, $b = 2)|type:int|end-line:5\n"
           "twice|x.php|6;\"|f|namespace:N|parameters:($x)|end-line:6\n"
           "s|x.php|7;\"|f|namespace:N|parameters:()|end-line:7\n"
        << "";
    QTest::newRow("a closure in a function")
        << none << QByteArray("<?php\nfunction outer() {\n  $inner = function () {\n  };\n}\n")
        << "outer|x.php|2;\"|f|parameters:()|end-line:5\n"
           "inner|x.php|3;\"|f|parameters:()|end-line:4\n"
        << "";
    // Names come from a heredoc, a nowdoc with its closing indent stripped, a concatenation of
    // literals ('A' . "B" gives AB), and a bare constant. A variable, a concatenation with a
    // variable, and an interpolating heredoc give no tag.
    QTest::newRow("define with a heredoc, a nowdoc, a constant expression, a constant")
        << none
        << QByteArray("<?php\ndefine(<<<EOT\nFROM_HEREDOC\nEOT, 1);\ndefine(<<<'EOT'\n"
                      "  FROM_NOWDOC\n  EOT, 2);\ndefine('A' . \"B\", 3);\ndefine(LEVEL, 4);\n"
                      "define($name, 5);\ndefine('X' . $y, 6);\ndefine(<<<EOT\n{$a}\nEOT, 7);\n")
        << "FROM_HEREDOC|x.php|2;\"|d\nFROM_NOWDOC|x.php|5;\"|d\nAB|x.php|8;\"|d\n"
           "LEVEL|x.php|9;\"|d\n"
        << "";
    // Each anonymous class gets a generated name, compared as Anon#. The first records its
    // enclosing function as function:make, and its members point back to it through class:.
    QTest::newRow("methods of an anonymous class")
        << none
        << QByteArray("<?php\nfunction make() {\n  return new class(1) extends Base {\n"
                      "    public $x;\n    public function handle() {}\n  };\n}\n"
                      "$o = new class { function top() {} };\n")
        << "make|x.php|2;\"|f|parameters:()|end-line:7\n"
           "Anon#|x.php|3;\"|c|inherits:Base|function:make|end-line:6\n"
           "$x|x.php|4;\"|v|class:Anon#|access:public\n"
           "handle|x.php|5;\"|m|class:Anon#|access:public|parameters:()|end-line:5\n"
           "Anon#|x.php|8;\"|c|end-line:8\n"
           "top|x.php|8;\"|m|class:Anon#|parameters:()|end-line:8\n"
        << "";
    // Base becomes App\Base through the namespace, \Countable loses its leading backslash, and
    // Loggable becomes Lib\Loggable through the use line. For an interface, the first parent goes
    // to inherits and the rest to implements. The doc comment before $x = 1 gives later no
    // summary.
    QTest::newRow("visibility, static, interfaces, traits and summaries")
        << none
        << QByteArray("<?php\nnamespace App;\nuse Lib\\Loggable;\n/**\n * A cart of items. It "
                      "holds\n * lines.\n */\nfinal class Cart extends Base implements "
                      "\\Countable, Loggable {\n    use Logs, Cache\\Memo;\n"
                      "    /** The largest count.  */\n    public const MAX = 9;\n"
                      "    protected static ?Cart $last = null;\n    private $items = [];\n"
                      "    /** Adds\n     *\tan item.\n     * @param int $id */\n"
                      "    #[Pure] public static function add(int $id): static {}\n"
                      "    function count(): int {}\n}\n"
                      "interface Shape extends A, B {\n    const SIDES = 0;\n"
                      "    public function area(): float;\n}\ntrait Logs {\n"
                      "    /** @return void */\n    private function log($m) {}\n}\n"
                      "/** Runs.\n */\n$x = 1;\nfunction later() {}\n")
        << "Cart|x.php|8;\"|c|inherits:App\\Base|namespace:App"
           "|implements:Countable,Lib\\Loggable|traits:App\\Logs,App\\Cache\\Memo|end-line:19"
           "|summary:A cart of items.\n"
           "MAX|x.php|11;\"|d|class:Cart|namespace:App|access:public"
           "|summary:The largest count.\n"
           "$last|x.php|12;\"|v|class:Cart|namespace:App|access:protected|properties:static"
           "|type:?App\\Cart\n"
           "$items|x.php|13;\"|v|class:Cart|namespace:App|access:private\n"
           "add|x.php|17;\"|m|class:Cart|namespace:App|access:public|properties:static"
           "|parameters:(int $id)|type:static|end-line:17|summary:Adds an item.\n"
           "count|x.php|18;\"|m|class:Cart|namespace:App|parameters:()|type:int|end-line:18\n"
           "Shape|x.php|20;\"|c|inherits:App\\A|namespace:App|implements:App\\B|end-line:23\n"
           "SIDES|x.php|21;\"|d|class:Shape|namespace:App\n"
           "area|x.php|22;\"|m|class:Shape|namespace:App|access:public|parameters:()"
           "|type:float|end-line:22\n"
           "Logs|x.php|24;\"|c|namespace:App|end-line:27\n"
           "log|x.php|26;\"|m|class:Logs|namespace:App|access:private|parameters:($m)"
           "|end-line:26\n"
           "later|x.php|31;\"|f|namespace:App|parameters:()|end-line:31\n"
        << "";
    // The insteadof rule adds no tag. Each alias, and the bare visibility change, adds a method on
    // Greeter with the parameters, type and summary of the trait method it names. For Far::away,
    // which names no trait declared here, only the bare name is written. Rule tags carry no
    // end-line.
    QTest::newRow("trait rules: an alias and a visibility of the class's own")
        << none
        << QByteArray("<?php\nnamespace App;\ntrait Hello {\n    /** Says hello. */\n"
                      "    public function hello($who): string {}\n}\ntrait World {\n"
                      "    public function hello() {}\n}\nclass Greeter {\n"
                      "    use Hello, World {\n        Hello::hello insteadof World;\n"
                      "        Hello::hello as protected greet;\n        hello as protected;\n"
                      "        World::hello as private world;\n        Far::away as near;\n"
                      "    }\n}\n")
        << "Hello|x.php|3;\"|c|namespace:App|end-line:6\n"
           "hello|x.php|5;\"|m|class:Hello|namespace:App|access:public|parameters:($who)"
           "|type:string|end-line:5|summary:Says hello.\n"
           "World|x.php|7;\"|c|namespace:App|end-line:9\n"
           "hello|x.php|8;\"|m|class:World|namespace:App|access:public|parameters:()"
           "|end-line:8\n"
           "Greeter|x.php|10;\"|c|namespace:App|traits:App\\Hello,App\\World|end-line:18\n"
           "greet|x.php|13;\"|m|class:Greeter|namespace:App|access:protected|parameters:($who)"
           "|type:string|summary:Says hello.\n"
           "hello|x.php|14;\"|m|class:Greeter|namespace:App|access:protected"
           "|parameters:($who)|type:string|summary:Says hello.\n"
           "world|x.php|15;\"|m|class:Greeter|namespace:App|access:private|parameters:()\n"
           "near|x.php|16;\"|m|class:Greeter|namespace:App\n"
        << "";
    // In a, "1.2" and "e.g." do not end the sentence, so the summary runs to "this.". In b, the
    // blank doc line ends it. In c, 300 characters with no stop are cut to 200 followed by "...".
    QTest::newRow("a summary ends at its first sentence, or is cut")
        << none
        << QByteArray("<?php\n/** Version 1.2 of it; e.g. this. Second one. */\nfunction a() {}\n"
                      "/**\n * No stop\n *\n * Next paragraph.\n */\nfunction b() {}\n"
                      "/** " + QByteArray(300, 'w') + " */\nfunction c() {}\n")
        << "a|x.php|3;\"|f|parameters:()|end-line:3|summary:Version 1.2 of it; e.g. this.\n"
           "b|x.php|9;\"|f|parameters:()|end-line:9|summary:No stop\n"
           "c|x.php|11;\"|f|parameters:()|end-line:11|summary:" + QString(200, 'w') + "...\n"
        << "";
}

// Each row writes x.php into a fresh root and runs the tool there, so file fields read just
// "x.php".
void TestQmtTags::declarations()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, source);
    QFETCH(QString, tags);
    QFETCH(QString, err);
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    WriteAll(dir + "/x.php", source);
    const TRun run = RunTool(options + QStringList{"x.php"}, dir);
    QVERIFY(run.finished);
    QString out = QString::fromUtf8(run.out);
    // The rows spell TABs as "|", so the output is converted before comparing.
    out.replace(QLatin1Char('\t'), QLatin1Char('|'));
    // Generated names are "AnonymousClass" plus ten hex digits, and \b keeps longer runs from
    // matching.
    out.replace(QRegularExpression(QStringLiteral("AnonymousClass[0-9a-f]{10}\\b")),
                QStringLiteral("Anon#"));
    QCOMPARE(out, tags);
    QCOMPARE(QString::fromUtf8(run.err), err);
}

// The test needs only QCoreApplication, and the moc include is needed because Q_OBJECT sits in
// this .cpp file.
QTEST_GUILESS_MAIN(TestQmtTags)
#include "tst_qmttags.moc"
