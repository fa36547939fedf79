// The error-line recogniser and the path, name and file helpers, in both path styles.
#include "feutils/feutils.h"
#include "testroot.h"

#include <QtTest>

using TPS = TPathStyle;
// Registering the enum lets QTest::addColumn and QFETCH carry a TPathStyle through the data rows
// below; without it those tables do not compile.
Q_DECLARE_METATYPE(TPathStyle)

namespace {

// Formats each entry as "key|line|message" in the order the table's Restart/Next walk gives, which
// the tests compare as is, so a different iteration order shows up as a failure.
QStringList TableRows(TErrorTable &table)
{
    QStringList rows;
    table.Restart();
    while (table.Next()) {
        const TErrorData *d = table.CurrentValue();
        rows << QStringLiteral("%1|%2|%3").arg(table.CurrentKey()).arg(d->Line).arg(d->Msg);
    }
    return rows;
}

} // namespace

class TestFEUtils : public QObject {
    Q_OBJECT
private slots:
    void matchErrorLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        // Form 0 is "file:line: message -- tail"; only the text before " -- " becomes the message,
        // and the drive colon stays in the file part.
        QTest::newRow("compiler, windows path")
            << "C:\\p\\a.php:12: parse error, unexpected T_STRING -- near line 12" << 0
            << "C:\\p\\a.php" << 12 << "parse error, unexpected T_STRING";
        QTest::newRow("compiler, posix path")
            << "/home/u/p/a.php:7: syntax error, unexpected end of file -- x" << 0
            << "/home/u/p/a.php" << 7 << "syntax error, unexpected end of file";
        QTest::newRow("greedy file part keeps colons")
            << "/p/odd:1:name.php:3: boom -- x" << 0 << "/p/odd:1:name.php" << 3 << "boom";
        QTest::newRow("runtime") << "Runtime error in file /p/a.php on line 9: Division by zero"
                                 << 1 << "/p/a.php" << 9 << "Division by zero";
        QTest::newRow("other compiler error") << "Error: in /p/b.php line 4: missing include"
                                              << 2 << "/p/b.php" << 4 << "missing include";
        // A line that also reads as the runtime form is expected as pattern 0, with the file
        // running up to ":5:", so form 0 is tried before form 1.
        QTest::newRow("both 1 and 2 match: 1 wins")
            << "Runtime error in file /p/a.php on line 9: x:5: y -- z" << 0
            << "Runtime error in file /p/a.php on line 9: x" << 5 << "y";
        // Without " -- " a "file:line:" line is not an error line at all.
        QTest::newRow("no hyphens, not form 1") << "/p/a.php:12: message" << -1 << "" << 0 << "";
        QTest::newRow("empty") << "" << -1 << "" << 0 << "";
        // 99999999999 is beyond the range of int, so the whole line is rejected rather than given
        // a wrapped line number.
        QTest::newRow("line number too large")
            << "/p/a.php:99999999999: overflow -- x" << -1 << "" << 0 << "";
        QTest::newRow("plain output") << "Compiling src/a.php" << -1 << "" << 0 << "";
    }
    void matchErrorLine()
    {
        QFETCH(QString, line);
        QFETCH(int, pattern);
        QFETCH(QString, file);
        QFETCH(int, number);
        QFETCH(QString, message);
        const TErrorLineMatch m = MatchErrorLine(line);
        // matched has to agree with the pattern number, so a match is never reported with pattern
        // -1.
        QCOMPARE(m.matched, pattern >= 0);
        QCOMPARE(m.pattern, pattern);
        QCOMPARE(m.file, file);
        QCOMPARE(m.line, number);
        QCOMPARE(m.message, message);
    }

    void parseKeepsLastErrorPerFileInHashOrder()
    {
        TErrorTable table;
        // Holds a command echo, a blank line, a doubled slash and an overflowing line number, and
        // none of these may add an entry of its own.
        const QStringList lines{
            "qmt -v -m \"/p/p.qvmak\"",
            "/p/b.php:3: first in b -- x",
            "",
            "/p//a.php:5: only in a -- x",
            "/p/b.php:8: second in b -- x",
            "/p/c.php:99999999999: ignored -- x",
        };
        // The result is true because at least one line matched; the c.php line adds nothing.
        QVERIFY(ParseErrorLines(lines, table, TPS::Posix));
        QCOMPARE(table.Count(), 2);
        // The later b.php line replaces the earlier one, so each file keeps only its last error.
        QCOMPARE(table.Value("/p/b.php")->Line, 8);
        QCOMPARE(table.Value("/p/b.php")->Msg, QString("second in b"));
        QCOMPARE(table.Value("/p/a.php")->Line, 5); // keyed by the normalised name
        // Callers see the table's order: bucket by bucket, not the order of the lines.
        QStringList expected{"/p/b.php|8|second in b", "/p/a.php|5|only in a"};
        // The expected order is taken from THash::BucketOf for the two keys, so the check holds
        // whatever buckets the hash gives them.
        if (THash::BucketOf("/p/a.php") < THash::BucketOf("/p/b.php"))
            std::swap(expected[0], expected[1]);
        QCOMPARE(TableRows(table), expected);
        // A call in which no line matches returns false and still clears the table's earlier
        // content.
        QVERIFY(!ParseErrorLines({"nothing here"}, table, TPS::Posix));
        QCOMPARE(table.Count(), 0); // emptied first
    }

    void goldenBuildOutput()
    {
        const QString dir = QStringLiteral(QV_TEST_DATA_DIR);
        // The input is split without trimming, so a trailing line feed reaches the parser as an
        // empty line, while the expected file is trimmed so it has no empty last row.
        const QStringList lines =
            QString::fromUtf8(ReadAll(dir + "/build-output-1.txt")).split('\n');
        const QStringList expected =
            QString::fromUtf8(ReadAll(dir + "/build-output-1.expected")).trimmed().split('\n');
        TErrorTable table;
        QVERIFY(ParseErrorLines(lines, table, TPS::Windows));
        QCOMPARE(TableRows(table), expected);
    }

    void normalizePath_data()
    {
        QTest::addColumn<TPathStyle>("style");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // On Windows, slashes become backslashes and doubled delimiters collapse, except after a
        // leading backslash pair, which marks a network path whose doubles stay as they are.
        QTest::newRow("win slashes and doubles") << TPS::Windows << "C:/proj//src/a.php"
                                                 << "C:\\proj\\src\\a.php";
        QTest::newRow("win network kept") << TPS::Windows << "\\\\server\\share\\a.php"
                                          << "\\\\server\\share\\a.php";
        QTest::newRow("win network keeps its doubles") << TPS::Windows << "\\\\srv\\\\x\\\\a"
                                                       << "\\\\srv\\\\x\\\\a";
        // A leading pair of forward slashes is not a network prefix: it collapses like any other
        // double.
        QTest::newRow("win forward network collapses") << TPS::Windows << "//server/share"
                                                       << "\\server\\share";
        // One pass replaces each non-overlapping pair with a single delimiter, so a run of three
        // becomes two; the Posix rows show the same, with "///" turning into "//".
        QTest::newRow("win three become two") << TPS::Windows << "C:\\a\\\\\\b" << "C:\\a\\\\b";
        QTest::newRow("posix doubles") << TPS::Posix << "/home//u///p/a.php" << "/home/u//p/a.php";
        // On Posix a leading double slash is kept while later doubles collapse; row 300 shows that
        // a leading run of three is kept whole.
        QTest::newRow("posix leading // kept") << TPS::Posix << "//net//x" << "//net/x";
        QTest::newRow("posix backslash untouched") << TPS::Posix << "/p/a\\\\b" << "/p/a\\\\b";
        QTest::newRow("posix plain") << TPS::Posix << "/p/a.php" << "/p/a.php";
        QTest::newRow("posix three leading") << TPS::Posix << "///a//b" << "///a/b";
        QTest::newRow("win three leading") << TPS::Windows << "\\\\\\a" << "\\\\\\a";
        QTest::newRow("empty") << TPS::Posix << "" << "";
    }
    void normalizePath()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(NormalizePath(in, style), out);
    }

    void relativePaths_data()
    {
        QTest::addColumn<TPathStyle>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("made");
        // MakeRelativePath strips the base and the delimiter after it; the Windows case row shows
        // the prefix test is case-sensitive even though SamePath ignores case on Windows.
        QTest::newRow("win inside") << TPS::Windows << "C:\\p\\src\\a.php" << "C:\\p" << false
                                    << "src\\a.php";
        QTest::newRow("win base with delimiter") << TPS::Windows << "C:\\p\\a.php" << "C:\\p\\"
                                                 << false << "a.php";
        QTest::newRow("win case differs") << TPS::Windows << "C:\\P\\x.php" << "C:\\p" << false
                                          << "C:\\P\\x.php";
        // The base has to end at a delimiter in the path, so "C:\p" is not a prefix of
        // "C:\pq\a.php".
        QTest::newRow("win prefix but not folder") << TPS::Windows << "C:\\pq\\a.php" << "C:\\p"
                                                   << false << "C:\\pq\\a.php";
        QTest::newRow("win empty base") << TPS::Windows << "C:\\p\\a.php" << "" << false
                                        << "C:\\p\\a.php";
        QTest::newRow("win relative") << TPS::Windows << "src\\a.php" << "C:\\p" << true
                                      << "src\\a.php";
        QTest::newRow("win network") << TPS::Windows << "\\\\s\\x" << "" << false << "\\\\s\\x";
        QTest::newRow("posix inside") << TPS::Posix << "/home/u/p/src/a.php" << "/home/u/p"
                                      << false << "src/a.php";
        QTest::newRow("posix case differs") << TPS::Posix << "/home/u/P/a.php" << "/home/u/p"
                                            << false << "/home/u/P/a.php";
        QTest::newRow("posix relative") << TPS::Posix << "src/a.php" << "/p" << true
                                        << "src/a.php";
        // A drive letter makes a path absolute even with nothing after it, while "1:" is relative
        // because only a letter counts as a drive.
        QTest::newRow("win bare drive") << TPS::Windows << "C:" << "" << false << "C:";
        QTest::newRow("win drive without delimiter") << TPS::Windows << "C:a.php" << "C:\\"
                                                     << false << "C:a.php";
        QTest::newRow("win digit is no drive") << TPS::Windows << "1:\\a" << "" << true
                                               << "1:\\a";
        // With base "/", stripping the base from "///a" leaves "//a".
        QTest::newRow("posix three leading") << TPS::Posix << "///a" << "/" << false << "//a";
        // Posix style treats a Windows drive and backslashes as plain characters, so the path is
        // relative.
        QTest::newRow("posix drive-like is relative") << TPS::Posix << "C:\\a.php" << "" << true
                                                      << "C:\\a.php";
    }
    void relativePaths()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, relative);
        QFETCH(QString, made);
        QCOMPARE(IsRelativePath(path, style), relative);
        QCOMPARE(MakeRelativePath(path, base, style), made);
    }

    void trimTrailingDelimiters_data()
    {
        QTest::addColumn<TPathStyle>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("posix empty") << TPS::Posix << "" << "";
        QTest::newRow("win empty") << TPS::Windows << "" << "";
        // A path that is only delimiters keeps one, so the root is never trimmed to empty.
        QTest::newRow("posix only delimiters") << TPS::Posix << "///" << "/";
        QTest::newRow("win bare drive") << TPS::Windows << "C:" << "C:";
        // A Windows drive root loses its backslash and becomes the bare drive.
        QTest::newRow("win drive root") << TPS::Windows << "C:\\" << "C:";
    }
    void trimTrailingDelimiters()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QString, path);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimTrailingBackslashes(path, style), trimmed);
    }

    void smallPathHelpers()
    {
        // An empty path counts as neither relative nor absolute-and-usable; IsRelativePath returns
        // false for it in both styles.
        QVERIFY(!IsRelativePath("", TPS::Posix));
        QVERIFY(!IsRelativePath("", TPS::Windows));
        QCOMPARE(TrimTrailingBackslashes("C:\\libs\\\\", TPS::Windows), QString("C:\\libs"));
        QCOMPARE(TrimTrailingBackslashes("/usr/lib//", TPS::Posix), QString("/usr/lib"));
        QCOMPARE(TrimTrailingBackslashes("/", TPS::Posix), QString("/"));
        // In Posix style a backslash is an ordinary character and is not trimmed.
        QCOMPARE(TrimTrailingBackslashes("a\\", TPS::Posix), QString("a\\"));
        // SamePath ignores case on Windows and respects it on Posix.
        QVERIFY(SamePath("C:\\A.php", "c:\\a.PHP", TPS::Windows));
        QVERIFY(!SamePath("/p/A.php", "/p/a.php", TPS::Posix));
        QCOMPARE(IncludeTrailingDelimiter("/p", TPS::Posix), QString("/p/"));
        QCOMPARE(IncludeTrailingDelimiter("C:\\p\\", TPS::Windows), QString("C:\\p\\"));
        // An empty path stays empty: it must not turn into the root.
        QCOMPARE(IncludeTrailingDelimiter("", TPS::Posix), QString());
        QCOMPARE(IncludeTrailingDelimiter("", TPS::Windows), QString());
        // The separator goes only between items, and an empty list gives an empty string.
        QCOMPARE(JoinStrings({"a", "b", "c"}, "\r\n"), QString("a\r\nb\r\nc"));
        QCOMPARE(JoinStrings({}, ","), QString());
    }

    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("name");
        QTest::addColumn<bool>("identifier");
        // Names accept letters, digits, hyphens and underscores, even with a leading digit;
        // identifiers reject a leading digit and hyphens; spaces, dots, dollars and the empty
        // string fail both.
        QTest::newRow("project name") << "my-project_2" << true << false;
        QTest::newRow("leading digit") << "2abc" << true << false;
        QTest::newRow("identifier") << "_foo2" << true << true;
        QTest::newRow("blank") << "a b" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("dot") << "a.b" << false << false;
        QTest::newRow("dollar") << "$a" << false << false;
    }
    void names()
    {
        QFETCH(QString, text);
        QFETCH(bool, name);
        QFETCH(bool, identifier);
        QCOMPARE(IsValidName(text), name);
        QCOMPARE(IsValidIdentifier(text), identifier);
    }

    void camelCaseAndExtensions()
    {
        // A space goes before each capital that follows a lower-case letter and before a run of
        // digits, while a run of capitals is left whole.
        QCOMPARE(SplitCamelCase("ecSelectAll"), QString("ec Select All"));
        QCOMPARE(SplitCamelCase("ecGotoMarker0"), QString("ec Goto Marker 0"));
        QCOMPARE(SplitCamelCase("ABC"), QString("ABC"));
        // The extension test ignores case and looks only at the last extension of the file name,
        // so a dotted folder, a ".bak" suffix or a bare name equal to the extension do not match.
        QVERIFY(HasExtensionInList("/p/a.PHP", {"inc", "php"}));
        QVERIFY(!HasExtensionInList("/p/a.php", {}));
        QVERIFY(!HasExtensionInList("", {"php"}));
        QVERIFY(!HasExtensionInList("/p/a.php.bak", {"php"}));
        QVERIFY(!HasExtensionInList("/p.php/readme", {"php"}));
        QVERIFY(!HasExtensionInList("/p/php", {"php"}));
    }

    void listLibraries()
    {
        TTestRoot root;
        QDir(root.Path()).mkpath("libs/sub.heap");
        for (const char *f : {"libs/web.heap", "libs/fooheap", "libs/qmtcore.heap", "libs/x.txt"})
            WriteAll(root.File(f), "x");
        QStringList out{"stale"};
        // The missing folder is skipped, the stale entry shows the output list is cleared first,
        // and a folder named like a library, a name in the exclusion list and a ".txt" file are
        // left out.
        ListLibraries({"libs", root.File("missing")}, root.Path(), out, {"qmtcore"});
        out.sort();
        QCOMPARE(out, (QStringList{"fo", "web"}));
    }

    void copyAndBackup()
    {
        TTestRoot root;
        const QString a = root.File("page.php");
        WriteAll(a, "v1");
        QVERIFY(CopyFileContents(a, root.File("copy.php")));
        QCOMPARE(ReadAll(root.File("copy.php")), QByteArray("v1"));
        // Copying a missing source still reports success but creates no target.
        QVERIFY(CopyFileContents(root.File("none"), root.File("copy2.php")));
        QVERIFY(!QFile::exists(root.File("copy2.php")));

        // A name with an extension gets "~" appended, one without gets ".~".
        QCOMPARE(BackupFileName(a), root.File("page.php~"));
        QCOMPARE(BackupFileName(root.File("Makefile")), root.File("Makefile.~"));
        // BackupFile moves the file: the original is gone and the backup holds its content.
        BackupFile(a);
        QVERIFY(!QFile::exists(a));
        QCOMPARE(ReadAll(root.File("page.php~")), QByteArray("v1"));
        WriteAll(a, "v2");
        BackupFile(a); // an older backup is never replaced
        QCOMPARE(ReadAll(root.File("page.php~")), QByteArray("v1"));
        QCOMPARE(ReadAll(a), QByteArray("v2"));
        // An empty name is only required to return without touching anything.
        BackupFile(QString());
    }

    void shortPathName()
    {
        TTestRoot root;
        WriteAll(root.File("icon.ico"), "x");
        WriteAll(root.File("my icon.ico"), "x");
        // A path without spaces comes back unchanged; one with a space, or a missing file, gives
        // an empty string.
        QCOMPARE(ShortPathName(root.File("icon.ico")), root.File("icon.ico"));
        QCOMPARE(ShortPathName(root.File("my icon.ico")), QString());
        QCOMPARE(ShortPathName(root.File("missing.ico")), QString());
    }
};

// The tests run under QCoreApplication with no GUI; the .moc include is needed because the
// Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestFEUtils)
#include "tst_feutils.moc"
