// SQLite connection, statements and transactions.
#include "sqlite.h"

#include <sqlite3.h>

TSqliteDb::~TSqliteDb()
{
    Close();
}

// Prefers the connection's own message for its most recent failure, and falls back to the generic
// text for the code only when there is no connection. A non-empty what becomes a prefix, as in
// "bind: ...". Always throws.
void TSqliteDb::Fail(int code, const QString &what) const
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                : QString::fromUtf8(sqlite3_errstr(code));
    throw ESqliteError(what.isEmpty() ? detail : what + QStringLiteral(": ") + detail, code);
}

void TSqliteDb::Open(const QString &path, OpenMode mode)
{
    // Any earlier connection is closed first, so a failed Open leaves the object closed with an
    // empty path.
    Close();
    // ReadWriteCreate, the default, creates a missing database file.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == ReadWrite)
        flags = SQLITE_OPEN_READWRITE;
    else if (mode == ReadOnly)
        flags = SQLITE_OPEN_READONLY;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so the message is read from that
        // handle before it is released.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db))
                               : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw ESqliteError(msg, rc);
    }
    m_db = db;
    m_path = path;
    // With extended codes off, ESqliteError::code() carries primary result codes such as
    // SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 0);
    // A locked database is retried for up to 2000 ms before a call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
}

void TSqliteDb::Close()
{
    if (m_db) {
        // close_v2 postpones the real close until any statements still alive are finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

void TSqliteDb::Exec(const QString &sql)
{
    char *err = nullptr;
    // sqlite3_exec runs each statement in the text in turn and stops at the first error. The
    // message it allocates must be released with sqlite3_free.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw ESqliteError(msg, rc);
    }
}

int TSqliteDb::UserVersion()
{
    TSqliteStmt st(*this, QStringLiteral("PRAGMA user_version;"));
    return st.Step() ? st.ColumnInt(0) : 0;
}

void TSqliteDb::SetUserVersion(int version)
{
    Exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

qint64 TSqliteDb::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int TSqliteDb::Changes() const
{
    // Counts the rows touched by the most recent INSERT, UPDATE or DELETE on this connection.
    return sqlite3_changes(m_db);
}

bool TSqliteDb::TableExists(const QString &name)
{
    // The name is bound as a parameter rather than pasted into the SQL.
    TSqliteStmt st(*this,
                   QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1;"));
    st.Bind(1, name);
    return st.Step();
}

TSqliteStmt::TSqliteStmt(TSqliteDb &db, const QString &sql) : m_db(db)
{
    // A statement cannot be prepared without a connection, so this throws SQLITE_MISUSE instead.
    if (!db.Handle())
        throw ESqliteError(QStringLiteral("The database is not open"), SQLITE_MISUSE);
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in sql is compiled, because no tail pointer is asked for and later
    // text is ignored. Passing the byte length spares SQLite a scan for the terminator.
    const int rc = sqlite3_prepare_v2(db.Handle(), utf8.constData(), static_cast<int>(utf8.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.Fail(rc, QString());
}

TSqliteStmt::~TSqliteStmt()
{
    // Finalizing a null statement does nothing.
    sqlite3_finalize(m_stmt);
}

void TSqliteStmt::Check(int rc, const char *what)
{
    if (rc != SQLITE_OK)
        m_db.Fail(rc, QString::fromLatin1(what));
}

TSqliteStmt &TSqliteStmt::Bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // Bind returns.
    Check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

TSqliteStmt &TSqliteStmt::Bind(int index, int value)
{
    Check(sqlite3_bind_int(m_stmt, index, value), "bind");
    return *this;
}

TSqliteStmt &TSqliteStmt::Bind(int index, qint64 value)
{
    Check(sqlite3_bind_int64(m_stmt, index, value), "bind");
    return *this;
}

TSqliteStmt &TSqliteStmt::Bind(int index, double value)
{
    Check(sqlite3_bind_double(m_stmt, index, value), "bind");
    return *this;
}

TSqliteStmt &TSqliteStmt::Bind(int index, const QByteArray &blob)
{
    Check(sqlite3_bind_blob(m_stmt, index, blob.constData(), static_cast<int>(blob.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

TSqliteStmt &TSqliteStmt::BindNull(int index)
{
    Check(sqlite3_bind_null(m_stmt, index), "bind");
    return *this;
}

// Any result other than a row or done throws, including SQLITE_BUSY once the busy timeout has run
// out.
bool TSqliteStmt::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.Fail(rc, QString());
}

void TSqliteStmt::Run()
{
    // Steps to the end and discards any rows the statement returns.
    while (Step()) {
    }
}

void TSqliteStmt::Reset()
{
    // Rewinds the statement so it can run again, and sets every parameter back to NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int TSqliteStmt::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool TSqliteStmt::ColumnIsNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

int TSqliteStmt::ColumnInt(int col) const
{
    return sqlite3_column_int(m_stmt, col);
}

qint64 TSqliteStmt::ColumnInt64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double TSqliteStmt::ColumnDouble(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString TSqliteStmt::ColumnText(int col) const
{
    // The text pointer is fetched before the byte count. A NULL column gives a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray TSqliteStmt::ColumnBlob(int col) const
{
    // A zero-length blob also comes back as a null pointer, so it yields an empty array.
    const void *data = sqlite3_column_blob(m_stmt, col);
    return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, col))
                : QByteArray();
}

TSqliteTransaction::TSqliteTransaction(TSqliteDb &db) : m_db(db)
{
    // If BEGIN fails, the constructor throws and no destructor runs, so nothing is rolled back.
    m_db.Exec(QStringLiteral("BEGIN TRANSACTION;"));
}

TSqliteTransaction::~TSqliteTransaction()
{
    // Rolls back whenever Commit did not finish, including when COMMIT itself threw, because
    // m_open is cleared only after success.
    if (m_open) {
        try {
            m_db.Exec(QStringLiteral("ROLLBACK;"));
        } catch (const ESqliteError &) {
            // Nothing to undo when SQLite already rolled the transaction back itself.
        }
    }
}

void TSqliteTransaction::Commit()
{
    m_db.Exec(QStringLiteral("COMMIT;"));
    m_open = false;
}
