// The tags tool: golden files (data/*.php beside the expected *.tags and, for a faulty
// source, *.err), the project mode with its makefile and progress lines, and the parser's
// handling of the PHP 5 switch and of sources it must survive.
#include "phptagger.h"
#include "testroot.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

const QString Tool = QStringLiteral(QV_BIN_DIR "/qmttags");

struct TRun {
    QByteArray out, err;
    int exitCode = -1;
};

TRun RunTool(const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(Tool, args);
    p.waitForFinished(30000);
    return {p.readAllStandardOutput(), p.readAllStandardError(), p.exitCode()};
}

} // namespace

class TestQmtTags : public QObject {
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void projectMode();
    void php5Switch();
    void survivesHostileSources_data();
    void survivesHostileSources();
};

void TestQmtTags::golden_data()
{
    QTest::addColumn<QString>("source");
    const QDir data(QStringLiteral(QV_TEST_DATA_DIR));
    const QStringList sources = data.entryList({QStringLiteral("*.php")}, QDir::Files);
    QVERIFY(sources.size() >= 10);
    for (const QString &s : sources)
        QTest::newRow(qPrintable(s)) << s;
}

void TestQmtTags::golden()
{
    QFETCH(QString, source);
    const QString data = QStringLiteral(QV_TEST_DATA_DIR);
    const QString base = source.left(source.size() - 4);
    const TRun run = RunTool({source}, data);
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(ReadAll(data + "/" + base + ".tags")));
    const QByteArray err = ReadAll(data + "/" + base + ".err");
    QCOMPARE(QString::fromUtf8(run.err), QString::fromUtf8(err));
    QCOMPARE(run.exitCode, err.isEmpty() ? 0 : 1);
}

void TestQmtTags::projectMode()
{
    TTestRoot root;
    const QString dir = QDir::cleanPath(root.Path());
    QDir().mkpath(dir + "/lib");
    WriteAll(dir + "/main.php", "<?php\nfunction main() {}\n");
    WriteAll(dir + "/lib/cart.php", "<?php\nclass Cart {\n}\n");
    WriteAll(dir + "/bad.php", "<?php\n}\n");
    WriteAll(dir + "/notes.txt", "function not_php() {}\n");
    WriteAll(dir + "/shop.qvmak",
             "[base]\r\nprojectName=shop\r\nprojectDirectory=" + dir.toUtf8()
                 + "\r\n[FILES]\r\nmain.php=0\r\nlib\\cart.php=0\r\nbad.php=0\r\n"
                   "notes.txt=3\r\n[libUse]\r\n");
    const TRun run = RunTool({"-p", "--limit-defs", "3", "-m", dir + "/shop.qvmak"},
                             QDir::tempPath());
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("main\tmain.php\t2;\"\tf\tparameters:()\tend-line:2\n"
                            "Cart\tlib/cart.php\t2;\"\tc\tend-line:3\n"));
    QCOMPARE(QString::fromUtf8(run.err).split('\n'),
             (QStringList{">>> # 3", ">>> main.php", ">>> lib\\cart.php",
                          "bad.php:2: syntax error, unexpected '}' -- near line 2",
                          ">>> bad.php", ""}));
    const TRun missing = RunTool({"-p", "-m", dir + "/none.qvmak"}, dir);
    QVERIFY(missing.err.contains("none.qvmak:0: cannot read the makefile -- near line 0"));
    QCOMPARE(RunTool({"-x"}, dir).exitCode, 2);
}

void TestQmtTags::php5Switch()
{
    const std::string src = "<?php\nenum Suit { case A; }\n";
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

    QTest::newRow("empty") << QByteArray() << true << 0;
    QTest::newRow("html only") << QByteArray("<p>function x() {}</p>") << true << 0;
    QTest::newRow("open tag at end") << QByteArray("<?php") << true << 0;
    QTest::newRow("keyword as member name")
        << QByteArray("<?php\n$a->class; $a::function(); $b?->enum;\nfunction f() {}") << true
        << 1;
    QTest::newRow("unterminated heredoc") << QByteArray("<?php\n$a = <<<X\nabc\n") << false
                                          << 0;
    QTest::newRow("unterminated interpolation") << QByteArray("<?php\n$a = \"{$b[\";") << false
                                                << 0;
    QTest::newRow("deep nesting") << QByteArray("<?php\nfunction f() {" + QByteArray(5000, '{')
                                                + QByteArray(5000, '}') + "}")
                                  << true << 1;
    QTest::newRow("binary junk") << QByteArray("<?php\n\0\xff\xfe class \x80 {", 19) << false
                                 << 1;
    QTest::newRow("lonely class keyword") << QByteArray("<?php class") << true << 0;
    // Found by fuzzing: the parser stepped past the end of the tokens.
    QTest::newRow("ends inside a parameter list") << QByteArray("<?php function f(") << true
                                                  << 1;
}

void TestQmtTags::survivesHostileSources()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ok);
    QFETCH(int, tags);
    const qmttags::ParseResult r =
        qmttags::ParsePhp(std::string_view(source.constData(), size_t(source.size())));
    QCOMPARE(r.ok, ok);
    QCOMPARE(int(r.tags.size()), tags);
}

QTEST_GUILESS_MAIN(TestQmtTags)
#include "tst_qmttags.moc"
