// The INI rules every settings and project file relies on: case-insensitive names, values
// kept in memory until a flush, foreign content surviving, failures reported.
#include "common/exceptions.h"
#include "common/inifile.h"
#include "testroot.h"

#include <QtTest>

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutRegardToCase()
    {
        TIniFile ini;
        ini.SetText("[Options]\r\nTagsEnabled=0\r\n Spaced = padded value \r\n");
        QCOMPARE(ini.ReadBool("options", "tagsenabled", true), false);
        QCOMPARE(ini.ReadString("OPTIONS", "spaced", "x"), QString("padded value"));
        QCOMPARE(ini.ReadString("Options", "missing", "dflt"), QString("dflt"));
        QVERIFY(ini.SectionExists("oPtIoNs"));
        QVERIFY(ini.ValueExists("options", "TAGSENABLED"));
    }

    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("any non-zero is true") << "7" << 7 << true;
        QTest::newRow("negative") << "-999" << -999 << true;
        QTest::newRow("garbage takes default") << "yes" << 42 << true;
        QTest::newRow("empty takes default") << "" << 42 << true;
        QTest::newRow("hex") << "$1F" << 31 << true;
        QTest::newRow("negative colour") << "-16777201" << -16777201 << true;
    }
    void integersAndBooleans()
    {
        QFETCH(QString, stored);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        TIniFile ini;
        ini.SetText("[s]\nk=" + stored + "\n");
        QCOMPARE(ini.ReadInteger("s", "k", 42), asInt);
        QCOMPARE(ini.ReadBool("s", "k", true), asBool);
    }

    void writesUpdateInPlaceAndKeepForeignContent()
    {
        TIniFile ini;
        ini.SetText("; header comment\n[Theirs]\nkeep=me\n[Mine]\n; note\nA=1\nB=2\n[Last]\nz=9\n");
        ini.WriteString("mine", "b", "20");
        ini.WriteString("Mine", "C", "3");
        ini.WriteInteger("New", "n", 5);
        QCOMPARE(ini.Text(), QString("; header comment\n\n[Theirs]\nkeep=me\n\n[Mine]\n; note\nA=1\n"
                                     "B=20\nC=3\n\n[Last]\nz=9\n\n[New]\nn=5\n\n"));
        QCOMPARE(ini.ReadSection("mine"), (QStringList{"A", "B", "C"}));
        QCOMPARE(ini.ReadSectionValues("mine"), (QStringList{"A=1", "B=20", "C=3"}));
        QCOMPARE(ini.ReadSections(), (QStringList{"Theirs", "Mine", "Last", "New"}));
    }

    void eraseClearAndDelete()
    {
        TIniFile ini;
        ini.SetText("[a]\nx=1\n[b]\ny=2\nz=3\n[c]\nw=4\n");
        ini.DeleteKey("B", "Y");
        ini.ClearSection("a");
        QCOMPARE(ini.ReadSection("a"), QStringList{});
        ini.EraseSection("c");
        QVERIFY(!ini.SectionExists("c"));
        QCOMPARE(ini.Text(), QString("[b]\nz=3\n\n"));
        // A cleared section keeps its place for the keys written into it again.
        ini.WriteString("a", "x", "again");
        QCOMPARE(ini.Text(), QString("[a]\nx=again\n\n[b]\nz=3\n\n"));
    }

    void valuesCannotBreakTheFormat()
    {
        TIniFile ini;
        ini.WriteString("s", "k", "line1\nline2\r\n[evil]");
        TIniFile back;
        back.SetText(ini.Text());
        QCOMPARE(back.ReadSections(), QStringList{"s"});
        QCOMPARE(back.ReadString("s", "k", ""), QString("line1 line2  [evil]"));
    }

    void changesReachDiskOnlyAtFlush()
    {
        TTestRoot root;
        const QString path = root.File("settings.ini");
        WriteAll(path, "[s]\nk=old\n");
        TIniFile ini(path);
        ini.WriteString("s", "k", "new");
        QCOMPARE(ReadAll(path), QByteArray("[s]\nk=old\n"));
        ini.UpdateFile();
        QCOMPARE(ReadAll(path), QByteArray("[s]\nk=new\n\n"));
        QCOMPARE(TIniFile(path).ReadString("S", "K", ""), QString("new"));
    }

    void missingFileReadsEmpty()
    {
        TIniFile ini("/nonexistent/dir/x.ini");
        QCOMPARE(ini.ReadSections(), QStringList{});
        QCOMPARE(ini.ReadInteger("a", "b", 3), 3);
    }

    void unwritableLocationRaises()
    {
        TTestRoot root;
        // A regular file where a directory should be stops every user, root included.
        WriteAll(root.File("blocker"), "x");
        TIniFile ini(root.File("blocker/settings.ini"));
        ini.WriteString("s", "k", "v");
        QVERIFY_THROWS_EXCEPTION(EFileError, ini.UpdateFile());
        QCOMPARE(ReadAll(root.File("blocker")), QByteArray("x"));
    }

    void binaryGarbageDoesNotCrash()
    {
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 37 + 11) % 256));
        junk.append("\n[ok]\nk=v\n[broken\n=novalue\n]\n");
        TIniFile ini;
        ini.SetText(QString::fromUtf8(junk));
        QCOMPARE(ini.ReadString("ok", "k", ""), QString("v"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
