#include "app/database/connection.h"

#include "app/database/db_error.h"
#include "app/database/schema.h"

#include <sqlite3.h>
#include <QStringEncoder>

#include <memory>

namespace korvane::db {
namespace {

constexpr qsizetype kStatementCacheLimit = 256;

// Resets a statement when it goes out of scope, so the cache can hand it out again.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

Connection::Connection(QString path, bool readOnly) : path_(std::move(path)), readOnly_(readOnly) {}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    for (sqlite3_stmt* s : std::as_const(cache_)) {
        sqlite3_finalize(s);
    }
    cache_.clear();
    lastStmt_ = nullptr;
    lastSql_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Connection::fail(int rc, const QString& sql) const
{
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(DbError::Kind::Sqlite,
                  QStringLiteral("SqliteException(%1): %2, while executing: %3").arg(rc).arg(msg, sql), sql,
                  sqlite3_extended_errcode(db_));
}

void Connection::ensureReady()
{
    if (db_) {
        return;
    }
    const QByteArray file = path_.toUtf8();
    const int mode = readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.constData(), &db_, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        throw DbError(DbError::Kind::Open, QStringLiteral("Cannot open %1: %2").arg(path_, msg), path_, rc);
    }
    // Another program reading the file (a backup, a viewer) holds its lock for a moment:
    // wait for it instead of failing the desk's write. Statements run on worker threads.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // No memory map: every page a map has touched stays in the app's resident memory (a
    // whole-table read brought in most of a large gym's file), while reads through SQLite's
    // small cache leave the file in the system's cache only.
    if (readOnly_) {
        return;
    }
    try {
        // A commit deletes its rollback journal; unless the folder is synced after that,
        // a power cut can bring the journal back and roll an acknowledged commit (with its
        // outbox operation) back at the next opening. EXTRA syncs the folder too.
        execute(QStringLiteral("PRAGMA synchronous = EXTRA"));
        setUpSchema();
    } catch (...) {
        close();
        throw;
    }
}

void Connection::setUpSchema()
{
    const QList<ResultRow> rows = query(QStringLiteral("PRAGMA user_version"), {});
    const qint64 version = rows.isEmpty() ? 0 : std::get<qint64>(rows.first().at(0));
    if (version == kSchemaVersion) {
        return;
    }
    if (version > kSchemaVersion) {
        throw DbError(DbError::Kind::State,
                      QStringLiteral("Bad state: The migration steps were asked to downgrade from version %1 to "
                                     "version %2, but can only upgrade.")
                          .arg(version)
                          .arg(kSchemaVersion));
    }
    if (version < 0) {
        throw DbError(DbError::Kind::InvalidArgument, QStringLiteral("Unknown migration from %1").arg(version),
                      QStringLiteral("Unknown migration from %1").arg(version));
    }

    // Each step commits together with the version it produces, so a step that fails
    // half-way leaves nothing behind and runs again on the next opening.
    auto runStep = [this](const QStringList& statements, const QString& versionStatement) {
        execute(QStringLiteral("BEGIN"));
        try {
            for (const QString& s : statements) {
                execute(s);
            }
            execute(versionStatement);
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            if (!sqlite3_get_autocommit(db_)) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            throw;
        }
    };

    if (version == 0) {
        runStep(createSchemaStatements(), QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
        return;
    }
    for (qint64 current = version; current < kSchemaVersion; ++current) {
        runStep(upgradeStatements(static_cast<int>(current + 1)),
                QStringLiteral("pragma user_version = %1").arg(current + 1));
    }
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
}

sqlite3_stmt* Connection::prepare(const QString& sql)
{
    if (lastStmt_ && sql.isSharedWith(lastSql_) && sql.size() == lastSql_.size()
        && sql.constData() == lastSql_.constData()) {
        return lastStmt_;
    }
    if (sqlite3_stmt* cached = cache_.value(sql)) {
        lastSql_ = sql;
        lastStmt_ = cached;
        return cached;
    }
    // Never while a reader steps one of them.
    if (cache_.size() >= kStatementCacheLimit && running_ == 0) {
        for (sqlite3_stmt* s : std::as_const(cache_)) {
            sqlite3_finalize(s);
        }
        cache_.clear();
        lastStmt_ = nullptr;
        lastSql_.clear();
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare16_v3(db_, sql.utf16(), static_cast<int>(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, sql);
    }
    if (!stmt) {  // empty or comment-only text
        throw DbError(DbError::Kind::Sqlite, QStringLiteral("Empty statement"), sql);
    }
    cache_.insert(sql, stmt);
    lastSql_ = sql;
    lastStmt_ = stmt;
    return stmt;
}

sqlite3_stmt* Connection::prepareIdle(const QString& sql)
{
    sqlite3_stmt* stmt = prepare(sql);
    if (sqlite3_stmt_busy(stmt)) {
        // Resetting it here would pull the rows from under the reader that is stepping it.
        throw DbError(DbError::Kind::State, QStringLiteral("Statement already running"), sql);
    }
    return stmt;
}

// Texts are bound as UTF-8, the file's encoding, so SQLite need not convert them; blobs
// and the converted texts are bound without a copy: `args` and utf8_ outlive the
// statement's run, and StatementReset clears the bindings before query() and execute()
// return. A statement run from inside a row callback copies its texts instead, since
// the outer statement still reads utf8_.
void Connection::bindAll(sqlite3_stmt* stmt, const QList<SqlValue>& args)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size()) {
        throw DbError(DbError::Kind::InvalidArgument,
                      QStringLiteral("Statement expects %1 values, got %2").arg(expected).arg(args.size()));
    }
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    qsizetype need = 0;
    for (const SqlValue& v : args) {
        if (const auto* s = std::get_if<QString>(&v)) {
            need += toUtf8.requiredSpace(s->size());
        }
    }
    const bool nested = running_ > 0;
    QByteArray local;
    QByteArray& buffer = nested ? local : utf8_;
    if (buffer.size() <= need) {
        buffer.resize(need + 1);  // never empty: an empty text binds a non-null pointer
    }
    char* out = buffer.data();
    for (int i = 0; i < args.size(); ++i) {
        const SqlValue& v = args[i];
        int rc = SQLITE_OK;
        const int index = i + 1;
        if (const auto* n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            char* end = toUtf8.appendToBuffer(out, *s);
            rc = sqlite3_bind_text64(stmt, index, out, static_cast<sqlite3_uint64>(end - out),
                                     nested ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
            out = end;
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            rc =
                sqlite3_bind_blob64(stmt, index, b->constData(), static_cast<sqlite3_uint64>(b->size()), SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK) {
            fail(rc, QString::fromUtf8(sqlite3_sql(stmt)));
        }
    }
}

QList<ResultRow> Connection::query(const QString& sql, const QList<SqlValue>& args)
{
    QList<ResultRow> rows;
    std::shared_ptr<const QStringList> labels;
    int columns = 0;
    forEachRow(sql, args, [&](const RowReader& r) {
        if (!labels) {
            columns = r.columnCount();
            auto names = std::make_shared<QStringList>();
            names->reserve(columns);
            for (int c = 0; c < columns; ++c) {
                names->append(r.columnName(c));
            }
            labels = std::move(names);
        }
        QList<SqlValue> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            values.append(r.value(c));
        }
        rows.append(ResultRow(labels, std::move(values)));
    });
    return rows;
}

qint64 Connection::forEachRow(const QString& sql, const QList<SqlValue>& args,
                              const std::function<void(const RowReader&)>& onRow)
{
    if (!db_) {
        throw DbError(DbError::Kind::State, QStringLiteral("The database is not open"));
    }
    sqlite3_stmt* stmt = prepareIdle(sql);
    StatementReset reset{stmt};
    bindAll(stmt, args);
    const RowReader reader(stmt);
    qint64 count = 0;
    struct Running {
        int& depth;
        explicit Running(int& d) : depth(d) { ++depth; }
        ~Running() { --depth; }
    } running(running_);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            fail(rc, sql);
        }
        ++count;
        onRow(reader);
    }
    return count;
}

int Connection::execute(const QString& sql, const QList<SqlValue>& args)
{
    if (!db_) {
        throw DbError(DbError::Kind::State, QStringLiteral("The database is not open"));
    }
    sqlite3_stmt* stmt = prepareIdle(sql);
    StatementReset reset{stmt};
    bindAll(stmt, args);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        fail(rc, sql);
    }
    return sqlite3_changes(db_);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

bool Connection::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

}  // namespace korvane::db
