#pragma once
// A SQLite connection to the database file. Lives on its worker thread; nothing else
// touches it.
#include "app/database/row_reader.h"
#include "app/database/sql_value.h"

#include <QHash>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::db {

class Connection {
public:
    // How long a statement waits for another program's lock on the file before failing.
    static constexpr int kBusyTimeoutMs = 5000;

    // A read-only connection never creates the file nor touches its schema: it is opened
    // only once a read-write one has prepared the file.
    explicit Connection(QString path, bool readOnly = false);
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
    // Runs a query and hands each result row to `onRow` as it is stepped; returns the number
    // of rows. The callback may run other statements, but not this same one again.
    qint64 forEachRow(const QString& sql, const QList<SqlValue>& args,
                      const std::function<void(const RowReader&)>& onRow);
    // Runs a statement that returns no rows; returns the number of changed rows.
    int execute(const QString& sql, const QList<SqlValue>& args = {});
    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3_stmt* prepare(const QString& sql);
    // A cached statement that is not being stepped by an outer reader.
    sqlite3_stmt* prepareIdle(const QString& sql);
    void bindAll(sqlite3_stmt* stmt, const QList<SqlValue>& args);
    [[noreturn]] void fail(int rc, const QString& sql) const;
    void setUpSchema();

    QString path_;
    bool readOnly_ = false;
    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;
    // The last statement, found again without hashing its text when the next request
    // carries the very same text (the rows of a batch share one).
    QString lastSql_;
    sqlite3_stmt* lastStmt_ = nullptr;
    // UTF-8 bytes of the bound texts, kept until the statement is reset.
    QByteArray utf8_;
    // Readers stepping a statement right now (statements may run from a row callback).
    int running_ = 0;
};

}  // namespace korvane::db
