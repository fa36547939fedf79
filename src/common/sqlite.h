// A small RAII layer over the SQLite C API: one connection object, prepared statements with
// bound parameters, and a transaction guard that rolls back unless committed.
#pragma once

#include "exceptions.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class ESqliteError : public Exception {
public:
    ESqliteError(const QString &message, int code) : Exception(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

class TSqliteDb {
public:
    enum OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

    TSqliteDb() = default;
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb &) = delete;
    TSqliteDb &operator=(const TSqliteDb &) = delete;

    void Open(const QString &path, OpenMode mode = ReadWriteCreate);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const QString &Path() const { return m_path; }

    // Runs one or more statements that take no parameters.
    void Exec(const QString &sql);
    int UserVersion();
    void SetUserVersion(int version);
    qint64 LastInsertRowId() const;
    int Changes() const;
    bool TableExists(const QString &name);

    sqlite3 *Handle() const { return m_db; }
    [[noreturn]] void Fail(int code, const QString &what) const;

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

class TSqliteStmt {
public:
    TSqliteStmt(TSqliteDb &db, const QString &sql);
    ~TSqliteStmt();
    TSqliteStmt(const TSqliteStmt &) = delete;
    TSqliteStmt &operator=(const TSqliteStmt &) = delete;

    // Parameters are numbered from 1, as in SQL text "?1" or by position of "?".
    TSqliteStmt &Bind(int index, const QString &value);
    TSqliteStmt &Bind(int index, int value);
    TSqliteStmt &Bind(int index, qint64 value);
    TSqliteStmt &Bind(int index, double value);
    TSqliteStmt &Bind(int index, const QByteArray &blob);
    TSqliteStmt &BindNull(int index);

    // Advances to the next row; false when the statement is done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    int ColumnCount() const;
    bool ColumnIsNull(int col) const;
    int ColumnInt(int col) const;
    qint64 ColumnInt64(int col) const;
    double ColumnDouble(int col) const;
    QString ColumnText(int col) const;
    QByteArray ColumnBlob(int col) const;

private:
    void Check(int rc, const char *what);
    TSqliteDb &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteDb &db);
    ~TSqliteTransaction();
    void Commit();

private:
    TSqliteDb &m_db;
    bool m_open = true;
};
