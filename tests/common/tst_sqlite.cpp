// The SQLite layer: parameters travel as values (never as SQL text), transactions roll back
// unless committed, and errors surface as exceptions with SQLite's own text.
#include "common/arglist.h"
#include "common/sqlite.h"
#include "testroot.h"

#include <QtTest>

// Each slot opens its own database file under a fresh TTestRoot.
class TestSqlite : public QObject {
    Q_OBJECT
private slots:
    void boundValuesRoundTripUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << "it's \"quoted\"";
        // SQL text that would end the insert and delete rows if it were pasted into the statement
        // instead of bound.
        QTest::newRow("injection") << "x'); DELETE FROM t; --";
        QTest::newRow("newlines") << "line1\nline2\r\n";
        QTest::newRow("unicode") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
        QTest::newRow("empty") << "";
    }
    void boundValuesRoundTripUnchanged()
    {
        QFETCH(QString, value);
        TTestRoot root;
        TSqliteDb db;
        db.Open(root.File("t.db"));
        db.Exec("CREATE TABLE t (k TEXT, v TEXT);");
        // A row no bound insert may touch; the count of 2 below shows nothing was deleted or
        // added.
        TSqliteStmt(db, "INSERT INTO t VALUES ('other', 'keep');").Run();
        TSqliteStmt ins(db, "INSERT INTO t VALUES (?1, ?2);");
        // Bind returns the statement, so calls chain; parameter numbers start at 1, matching ?1
        // and ?2.
        ins.Bind(1, QString("key")).Bind(2, value).Run();
        TSqliteStmt sel(db, "SELECT v FROM t WHERE k = ?1;");
        sel.Bind(1, QString("key"));
        QVERIFY(sel.Step());
        QCOMPARE(sel.ColumnText(0), value);
        TSqliteStmt count(db, "SELECT COUNT(*) FROM t;");
        QVERIFY(count.Step());
        QCOMPARE(count.ColumnInt(0), 2);
    }

    void transactionRollsBackUnlessCommitted()
    {
        TTestRoot root;
        TSqliteDb db;
        db.Open(root.File("t.db"));
        db.Exec("CREATE TABLE t (v INTEGER);");
        try {
            TSqliteTransaction tr(db);
            TSqliteStmt(db, "INSERT INTO t VALUES (1);").Run();
            TSqliteStmt(db, "INSERT INTO missing VALUES (2);").Run();
            tr.Commit();
            QFAIL("no exception");
        } catch (const ESqliteError &e) {
            QVERIFY(e.message().contains("missing"));
        }
        TSqliteStmt count(db, "SELECT COUNT(*) FROM t;");
        QVERIFY(count.Step());
        QCOMPARE(count.ColumnInt(0), 0);
        {
            TSqliteTransaction tr(db);
            TSqliteStmt(db, "INSERT INTO t VALUES (1);").Run();
            tr.Commit();
        }
        // Reset lets the same prepared statement step again from the start.
        count.Reset();
        QVERIFY(count.Step());
        QCOMPARE(count.ColumnInt(0), 1);
    }

    void userVersionAndTables()
    {
        TTestRoot root;
        TSqliteDb db;
        db.Open(root.File("t.db"));
        QCOMPARE(db.UserVersion(), 0);
        db.SetUserVersion(1);
        QCOMPARE(db.UserVersion(), 1);
        QVERIFY(!db.TableExists("projectData"));
        db.Exec("CREATE TABLE projectData (k TEXT);");
        QVERIFY(db.TableExists("projectData"));
        // The quoted name is looked up as a value, so it matches no table even though it would be
        // true as SQL text.
        QVERIFY(!db.TableExists("projectData' OR '1'='1"));
    }

    void notADatabaseFails()
    {
        TTestRoot root;
        WriteAll(root.File("bad.db"), QByteArray(4096, 'x'));
        TSqliteDb db;
        db.Open(root.File("bad.db"), TSqliteDb::ReadWrite); // SQLite opens lazily
        // Open succeeded; the first query is where the non-database content is detected.
        QVERIFY_THROWS_EXCEPTION(ESqliteError, db.UserVersion());
        QCOMPARE(ReadAll(root.File("bad.db")), QByteArray(4096, 'x'));
    }

    void openingMissingFileWithoutCreateFails()
    {
        TTestRoot root;
        TSqliteDb db;
        // ReadWrite without a create option fails on a missing file, leaves the object closed and
        // creates nothing.
        QVERIFY_THROWS_EXCEPTION(ESqliteError, db.Open(root.File("none.db"), TSqliteDb::ReadWrite));
        QVERIFY(!db.IsOpen());
        QVERIFY(!QFile::exists(root.File("none.db")));
    }

    void argumentListsJoinWithBlanks()
    {
        TArgList args;
        args.Add("-m");
        args.AddQuoted("C:\\a b\\p.qvmak");
        args.Add("-O");
        QCOMPARE(args.Joined(), QString("-m \"C:\\a b\\p.qvmak\" -O"));
        // ContainsText ignores case: "-o" matches the "-O" added above.
        QVERIFY(args.ContainsText("-o"));
        QVERIFY(!args.ContainsText("-x"));
    }
};

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
