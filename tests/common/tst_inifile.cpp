// The INI rules every settings and project file relies on: case-insensitive names, values
// kept in memory until a flush, foreign content surviving, failures reported.
#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/inifile.h"
#include "testroot.h"
#include "writefaults.h"

#include <QtTest>

#include <memory>

#include <sys/stat.h>

// Each slot builds its own TIniFile, either from text through SetText or from a path, so no state
// passes between tests.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutRegardToCase()
    {
        TIniFile ini;
        // Blanks around both the name and the value are trimmed, so " Spaced = padded value "
        // reads back as "padded value" under "spaced".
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
        // Text that does not parse falls back to the default for both reads, so 42 and true here
        // are the defaults passed below, not parsed values.
        QTest::newRow("garbage takes default") << "yes" << 42 << true;
        QTest::newRow("empty takes default") << "" << 42 << true;
        // Hex is accepted with a "$" prefix as well as with "0x" or "0X": "$1F" is 1*16+15 = 31.
        QTest::newRow("hex") << "$1F" << 31 << true;
        QTest::newRow("negative colour") << "-16777201" << -16777201 << true;
        // A leading zero does not switch to octal: "010" reads as ten, not eight.
        QTest::newRow("leading zero is decimal") << "010" << 10 << true;
        QTest::newRow("hex with 0x") << "0x1F" << 31 << true;
        QTest::newRow("hex with 0X") << "0X1f" << 31 << true;
        QTest::newRow("negative zero") << "-0" << 0 << false;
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
        // The text mixes a header comment, an untouched section, a comment inside the edited
        // section and a section after it, so the expected Text() shows exactly which lines the
        // writes change.
        ini.SetText("; header comment\n[Theirs]\nkeep=me\n[Mine]\n; note\nA=1\nB=2\n[Last]\nz=9\n");
        // The lower-case names still find "[Mine]" and "B=2"; the line is rewritten in place and
        // keeps the file's spelling.
        ini.WriteString("mine", "b", "20");
        // A new key goes after the last key of its section, so "C=3" lands between "B=20" and
        // "[Last]"; a new section is appended after the last one.
        ini.WriteString("Mine", "C", "3");
        ini.WriteInteger("New", "n", 5);
        // Text() writes one blank line after each block, the header comment included, so the
        // output gains blank lines the input never had.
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
        // ClearSection drops the keys but, as the later write shows, the section keeps its
        // position; with no keys it is left out of Text().
        ini.ClearSection("a");
        QCOMPARE(ini.ReadSection("a"), QStringList{});
        ini.EraseSection("c");
        QVERIFY(!ini.SectionExists("c"));
        // Only "[b]" is written: "[a]" has no keys left and "[c]" was erased.
        QCOMPARE(ini.Text(), QString("[b]\nz=3\n\n"));
        // A cleared section keeps its place for the keys written into it again.
        ini.WriteString("a", "x", "again");
        QCOMPARE(ini.Text(), QString("[a]\nx=again\n\n[b]\nz=3\n\n"));
    }

    // How a text reads back: repeated sections merge into the first, a line that starts
    // with "=" is no key, comments and bare keys stay, emptied sections vanish.
    void textReadsBackNormalised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("keysOfA");
        // The "[A]" block joins "[a]" under the first spelling, and its key "z" follows "x" in the
        // merged section.
        QTest::newRow("repeated section merged into the first")
            << "[a]\nx=1\n[b]\ny=2\n[A]\nz=3\n" << "[a]\nx=1\nz=3\n\n[b]\ny=2\n\n"
            << QStringList{"x", "z"};
        // "=v" is kept as text in the output, but its name is empty, so only "k" is listed as a
        // key.
        QTest::newRow("line starting with =") << "[a]\n=v\nk=1\n" << "[a]\n=v\nk=1\n\n"
                                              << QStringList{"k"};
        // A name without "=" is a key with an empty value and is written back as "bare="; lines
        // starting with ";" or "#" are kept as comments.
        QTest::newRow("comments and a bare key") << ";top\n[a]\n#c\nbare\n"
                                                 << ";top\n\n[a]\n#c\nbare=\n\n"
                                                 << QStringList{"bare"};
        QTest::newRow("section without lines") << "[a]\n[b]\nk=1\n" << "[b]\nk=1\n\n"
                                               << QStringList{};
        // "[b" and "c]" each lack one bracket, so they are bare keys of "[a]", not section
        // headers.
        QTest::newRow("brackets need both ends") << "[a]\n[b\nc]\n" << "[a]\n[b=\nc]=\n\n"
                                                 << QStringList{"[b", "c]"};
    }
    void textReadsBackNormalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(QStringList, keysOfA);
        TIniFile ini;
        ini.SetText(text);
        QCOMPARE(ini.Text(), written);
        QCOMPARE(ini.ReadSection("a"), keysOfA);
        // An empty key never matches, not even the "=v" line, so the default comes back.
        QCOMPARE(ini.ReadString("a", "", "none"), QString("none"));
    }

    void valuesCannotBreakTheFormat()
    {
        TIniFile existing;
        existing.SetText("[s]\nk=old\n");
        existing.WriteString("s", "K", "new\r\n[evil]\nx=1");
        // Each carriage return and each line feed becomes one blank, so "\r\n" turns into two
        // blanks and everything stays on the single line of "k".
        QCOMPARE(existing.Text(), QString("[s]\nk=new  [evil] x=1\n\n"));

        TIniFile ini;
        ini.WriteString("s", "k", "line1\nline2\r\n[evil]");
        TIniFile back;
        back.SetText(ini.Text());
        // Only "s" comes back from the reparsed text, so "[evil]" stayed inside the value.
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
        // The write is held in memory; the file keeps its old bytes until UpdateFile.
        QCOMPARE(ReadAll(path), QByteArray("[s]\nk=old\n"));
        ini.UpdateFile();
        QCOMPARE(ReadAll(path), QByteArray("[s]\nk=new\n\n"));
        // A new TIniFile on the same path reads the file when it is constructed, so this checks
        // what UpdateFile left on disk, looked up with different case.
        QCOMPARE(TIniFile(path).ReadString("S", "K", ""), QString("new"));
    }

    void missingFileReadsEmpty()
    {
        // A path whose directory does not exist loads as an empty file instead of raising.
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
        // The failure surfaces from UpdateFile, not from WriteString, which only changes memory.
        QVERIFY_THROWS_EXCEPTION(EFileError, ini.UpdateFile());
        QCOMPARE(ReadAll(root.File("blocker")), QByteArray("x"));
    }

    // The index must answer exactly as a scan from the top: first of duplicate names wins,
    // names fold their case, and deleting or erasing moves the answer to the next one.
    void lookupsFollowTheFileOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("edit"); // "", "delete", "erase"
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // "[S]" and "[s]" are one section holding k=first, K=second, k=third and x=4 in that
        // order, followed by "[T]".
        const QString dup = "[S]\nk=first\nK=second\n[s]\nk=third\nx=4\n[T]\nk=t\n";
        QTest::newRow("first of duplicates") << dup << "" << "s" << "K" << "first";
        QTest::newRow("merged section") << dup << "" << "S" << "x" << "4";
        // DeleteKey removes only the first matching line, so the next one, "second", answers.
        QTest::newRow("delete uncovers the next") << dup << "delete" << "s" << "k" << "second";
        // The edit "delete p" removes key "p", checking that the keys after a removed one are
        // still found.
        QTest::newRow("delete keeps the keys after it") << "[a]\np=1\nq=2\nr=3\n" << "delete p"
                                                        << "a" << "q" << "2";
        // The erase always removes "s", which takes both of its blocks, so "[T]" must still be
        // found afterwards.
        QTest::newRow("erase reindexes the rest") << dup << "erase" << "t" << "K" << "t";
        QTest::newRow("erased is gone") << dup << "erase" << "S" << "x" << "-";
        QTest::newRow("comment is no key") << "[a]\n;k=1\nk=2\n" << "" << "a" << ";k" << "-";
        // Case folding covers letters outside ASCII, so "üNÏ" and "äpfel" match "Ünï" and "Äpfel".
        QTest::newRow("non-ASCII case") << "[Ünï]\nÄpfel=1\n" << "" << "üNÏ" << "äpfel" << "1";
    }
    void lookupsFollowTheFileOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, edit);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TIniFile ini;
        ini.SetText(text);
        // "delete" removes the row's own key, "delete name" the named key, "erase" always section
        // "s"; an empty edit leaves the text as loaded.
        if (edit == "delete")
            ini.DeleteKey(section, key);
        else if (edit.startsWith("delete "))
            ini.DeleteKey(section, edit.mid(7));
        else if (edit == "erase")
            ini.EraseSection("s");
        QCOMPARE(ini.ReadString(section, key, "-"), expected);
        // A write lands on the line the read found.
        if (expected != "-") {
            ini.WriteString(section, key, "w");
            // Exactly one line ends in "=w": the write replaced the line the read used and added
            // none.
            QCOMPARE(ini.Text().count("=w\n"), 1);
            QCOMPARE(ini.ReadString(section, key, "-"), QString("w"));
        }
    }

    void caseSensitiveKeys()
    {
        // An empty path gives an in-memory file; the second argument makes key names
        // case-sensitive.
        TIniFile ini(QString(), Qt::CaseSensitive);
        ini.WriteString("files", "A.php", "0");
        ini.WriteString("files", "a.php", "1");
        // "FILES" still reaches "files": section names fold case even here, so this replaces the
        // value of "a.php" instead of adding a section.
        ini.WriteString("FILES", "a.php", "2");
        QCOMPARE(ini.ReadSection("files"), (QStringList{"A.php", "a.php"}));
        QCOMPARE(ini.ReadString("files", "A.php", ""), QString("0"));
        QCOMPARE(ini.ReadString("files", "a.php", ""), QString("2"));
        // With case-sensitive keys "A.PHP" matches neither key and the default comes back.
        QCOMPARE(ini.ReadString("files", "A.PHP", "-"), QString("-"));
    }

    // Bytes that are not UTF-8 (a name in another encoding) survive a load and a save.
    void foreignBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is a whole file exactly as a save must write it, ending in the blank line
        // Text() puts after a section.
        QTest::newRow("latin-1 name") << QByteArray("[MRU]\nMRUFile1=/p/caf\xE9.php\n\n");
        QTest::newRow("lone continuation") << QByteArray("[s]\nk=\x80\xBF\n\n");
        QTest::newRow("truncated sequence") << QByteArray("[s]\nk=\xE2\x82\n\n");
        QTest::newRow("overlong slash") << QByteArray("[s]\nk=\xC0\xAF\n\n");
        QTest::newRow("encoded surrogate") << QByteArray("[s]\nk=\xED\xB3\xA9\n\n");
        QTest::newRow("private use stand-in itself")
            << QByteArray("[s]\nk=\xF4\x8F\xBE\x80\xF4\x8F\xBF\xBF\n\n");
        QTest::newRow("byte in a key") << QByteArray("[\xFFsec]\nk\xFE=v\n\n");
        QTest::newRow("first three-byte character") << QByteArray("[s]\nk=\xE0\xA0\x80\n\n");
        QTest::newRow("last two-byte character") << QByteArray("[s]\nk=\xDF\xBF\n\n");
        QTest::newRow("valid UTF-8 too") << QByteArray("[s]\nk=\xE2\x82\xAC \xF0\x9F\x98\x80\n\n");
    }
    void foreignBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        TTestRoot root;
        const QString path = root.File("qmtFE.ini");
        WriteAll(path, bytes);
        TIniFile ini(path);
        // Saving right after loading must give back the loaded bytes unchanged.
        ini.UpdateFile();
        QCOMPARE(ReadAll(path), bytes);
        // A value read and written back is the same value.
        const QString section = ini.ReadSections().value(0);
        const QString key = ini.ReadSection(section).value(0);
        // The value passes through QString and back, using names read from the file as lookups;
        // the bytes on disk must not change.
        ini.WriteString(section, key, ini.ReadString(section, key, ""));
        ini.UpdateFile();
        QCOMPARE(ReadAll(path), bytes);
    }

    // Only regular files are read: a FIFO would block the start for ever.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("directory") << "dir";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link to a file") << "link";
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        TTestRoot root;
        const QString path = root.File("qmtFE.ini");
        WriteAll(root.File("real.ini"), "[s]\nk=v\n");
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "dir")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(kind == "link" ? root.File("real.ini") : root.File("gone.ini"),
                                path));
        const TIniFile ini(path); // returns at once
        // Only the link to a regular file yields "v"; a FIFO, a directory and a dangling link all
        // read as empty.
        QCOMPARE(ini.ReadString("s", "k", "-"), QString(kind == "link" ? "v" : "-"));
        // Starting from "stale" shows that ReadRegularFile empties its output when it returns
        // false.
        QByteArray bytes = "stale";
        QCOMPARE(FileIO::ReadRegularFile(path, bytes), kind == "link");
        QCOMPARE(bytes, QByteArray(kind == "link" ? "[s]\nk=v\n" : ""));
    }

    // A write that cannot be completed is reported and leaves the old file and nothing else:
    // the kernel refusing to let a file grow past a limit is what a full disk looks like to
    // the writer, and a small tmpfs filled up is the full disk itself.
    void failedWritesLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("size");
        const QString limit = QStringLiteral("limit"), tmpfs = QStringLiteral("tmpfs");
        // Three writers times five faults give fifteen rows.
        for (const QString w : {"atomic", "ini", "copy"}) {
            // The row name must outlive the call, so it is kept as bytes, not a temporary's pointer.
            QByteArray row;
            const auto name = [&](const char *what) { return (row = (w + what).toUtf8()).constData(); };
            QTest::newRow(name(", no room for 48 bytes")) << w << limit << qint64(0) << 48;
            QTest::newRow(name(", no room for 16 KB")) << w << limit << qint64(0) << 16 * 1024;
            // A limit of 4096 lets the first 4 KB of the 100000 bytes through, so this write fails
            // part way instead of at its first byte.
            QTest::newRow(name(", cut off after 4 KB")) << w << limit << qint64(4096) << 100000;
            QTest::newRow(name(", full tmpfs, 48 bytes")) << w << tmpfs << qint64(0) << 48;
            QTest::newRow(name(", full tmpfs, 16 KB")) << w << tmpfs << qint64(0) << 16 * 1024;
        }
    }
    void failedWritesLeaveTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, fault);
        QFETCH(qint64, limit);
        QFETCH(int, size);
        TTestRoot root;
        std::unique_ptr<TSmallDisk> disk;
        QString dir = root.Path();
        if (fault == "tmpfs") {
            disk = std::make_unique<TSmallDisk>();
            // When no tmpfs can be mounted these rows are skipped, not failed, with the reason
            // from Why().
            if (!disk->IsMounted())
                QSKIP(qPrintable("no tmpfs could be mounted: " + disk->Why()));
            dir = disk->File(QString());
        }
        const QString path = dir + "/settings.ini";
        const QByteArray old = "[s]\nk=old value that must survive the failed write.....\n";
        WriteAll(path, old);
        const QString source = root.File("source.bin");
        WriteAll(source, QByteArray(size, 'n'));
        if (disk)
            QVERIFY(disk->Fill());
        // Listing hidden entries too catches any temporary file a failed write leaves behind.
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden);
        QString error;
        {
            std::unique_ptr<TFileSizeLimit> cap;
            if (fault == "limit")
                cap = std::make_unique<TFileSizeLimit>(limit);
            try {
                if (writer == "atomic") {
                    FileIO::WriteFileAtomic(path, QByteArray(size, 'n'));
                } else if (writer == "copy") {
                    FileIO::CopyFileAtomic(source, path);
                } else {
                    TIniFile ini(path);
                    ini.WriteString("s", "k", QString(size, 'n'));
                    // For the INI writer the write only changes memory; UpdateFile is the step
                    // that must fail.
                    ini.UpdateFile();
                }
            } catch (const EFileError &e) {
                error = e.message();
            }
        }
        // All three writers report with the same message prefix naming the target path; the actual
        // message is printed on a mismatch.
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)),
                 qPrintable(error));
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    // A save through a link replaces the file it names and keeps the link; a replaced file
    // keeps its permissions; a copy takes its source's.
    void writesFollowLinksAndKeepPermissions()
    {
        TTestRoot root;
        const QString real = root.File("real.ini"), link = root.File("link.ini");
        WriteAll(real, "old");
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(real, link));
        FileIO::WriteFileAtomic(link, "new");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(real), QByteArray("new"));
        const int ownerGroupOther = 0x7077; // not the bits for the user running the test
        // 0x7077 keeps the owner (0x7000), group (0x0070) and other (0x0007) bits; owner read and
        // write plus group read means the replace kept the old file's mode.
        QCOMPARE(QFileInfo(real).permissions() & ownerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const QString exe = root.File("tool"), copy = root.File("tool.copy");
        WriteAll(exe, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The copy takes its source's owner read-and-execute mode.
        FileIO::CopyFileAtomic(exe, copy);
        QCOMPARE(ReadAll(copy), QByteArray("#!/bin/sh\n"));
        QCOMPARE(QFileInfo(copy).permissions() & ownerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(EFileError, FileIO::CopyFileAtomic(root.File("none"), copy));
        // Four entries remain: real.ini, link.ini, tool and tool.copy; a temporary file left by
        // any write, including the failed copy, would raise the count.
        QCOMPARE(QDir(root.Path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    void binaryGarbageDoesNotCrash()
    {
        QByteArray junk;
        // 37 and 256 share no factor, so every run of 256 steps hits each byte value once and the
        // 4096 bytes hold each value 16 times.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 37 + 11) % 256));
        // After the garbage come a valid section and a broken one, so the parse must still reach
        // "[ok]" intact.
        junk.append("\n[ok]\nk=v\n[broken\n=novalue\n]\n");
        TIniFile ini;
        ini.SetText(QString::fromUtf8(junk));
        QCOMPARE(ini.ReadString("ok", "k", ""), QString("v"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
