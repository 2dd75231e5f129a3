#pragma once
// The one SQLite connection of a database file. Lives on the database worker thread;
// nothing else touches it.
#include "app/database/sql_value.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::db {

class Connection {
public:
    explicit Connection(QString path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return db_ != nullptr; }
    // Opens the file (created when missing) and brings its schema to the current version.
    // Throws DbError; a failed set-up closes the file again, so the next statement retries.
    void ensureReady();
    void close();

    QList<ResultRow> query(const QString& sql, const QList<SqlValue>& args);
    // Runs a statement that returns no rows; returns the number of changed rows.
    int execute(const QString& sql, const QList<SqlValue>& args = {});
    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3_stmt* prepare(const QString& sql);
    void bindAll(sqlite3_stmt* stmt, const QList<SqlValue>& args);
    [[noreturn]] void fail(int rc, const QString& sql) const;
    void setUpSchema();

    QString path_;
    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;
    // The last statement, found again without hashing its text when the next request
    // carries the very same text (the rows of a batch share one).
    QString lastSql_;
    sqlite3_stmt* lastStmt_ = nullptr;
    // UTF-8 bytes of the bound texts, kept until the statement is reset.
    QByteArray utf8_;
};

}  // namespace korvane::db
