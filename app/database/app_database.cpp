/*
 * Runs SQLite on a background thread and lets coroutines on the Qt side wait for the results. A
 * statement goes from DbExecutor through runErased(), which takes the connection lock and posts a
 * job to DbWorker; the answer comes back as a queued call that resumes the coroutine. Names of
 * written tables travel beside the statements: outside a transaction they are announced at once by
 * tablesUpdated, which makes each WatchSubscription that reads them query again. A second,
 * read-only worker serves pairs of reads. prepare() has to start the worker before any job can
 * run, and close() ends both threads.
 */
#include "app/database/app_database.h"

#include "app/database/connection.h"
#include "app/database/known_folders.h"

#include <sqlite3.h>
#include <QDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::db {

// The background worker: one thread that owns the connection and runs queued jobs one
// at a time. Jobs queued before the thread starts wait for it.
class DbWorker {
public:
    using Job = std::function<void(Connection*, const std::exception_ptr&)>;

    // The thread must be joined here, because destroying a joinable std::thread ends the program.
    ~DbWorker() { stop(); }

    // Callable from any thread. Once stopping, the job runs right here on the caller's thread with
    // a null connection and an error, so whoever waits for it still gets an answer.
    void post(Job job)
    {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                queue_.push_back(std::move(job));
                // A moved-from std::function may still test as set, so it is cleared by hand; the
                // test below relies on it.
                job = nullptr;
                queued_.store(true, std::memory_order_release);
            }
        }
        if (job) {  // stopped: the job fails at once
            job(nullptr,
                std::make_exception_ptr(DbError(DbError::Kind::State, QStringLiteral("The database is closed"))));
            return;
        }
        // Notified after the lock is released, so the woken thread does not run straight into it.
        cv_.notify_one();
    }

    // Starts the thread for the file, or with the failure every job will receive.
    void start(std::optional<QString> path, std::exception_ptr prepareError, bool readOnly = false)
    {
        // Call at most once, while started() is false: assigning to a running std::thread ends the
        // program. The connection, path and error are set before the thread is created, so it sees
        // them without a lock.
        if (path) {
            connection_ = std::make_unique<Connection>(*path, readOnly);
            path_ = *path;
        }
        prepareError_ = prepareError;
        thread_ = std::thread([this] { loop(); });
    }

    // Turns false again once stop() has joined the thread.
    bool started() const { return thread_.joinable(); }

    // Waits until the jobs already queued have run, since loop() leaves only on an empty queue. A
    // second call finds nothing to join. The connection is destroyed after the join, when no job
    // can be using it.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
        connection_.reset();
    }

    QString path() const { return path_; }

private:
    void loop()
    {
        for (;;) {
            Job job;
            // Callers often send the next statement as soon as the answer to the previous
            // one arrives: wait for it briefly before sleeping, which saves a wake-up.
            const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
            // Watches the atomic flag without taking the mutex, for 100 microseconds at most; the
            // wait below decides in any case.
            while (!queued_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil) {
                std::this_thread::yield();
            }
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // An empty queue after the wait can only mean stopping, so no queued job is
                // dropped.
                if (queue_.empty()) {
                    break;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
                queued_.store(!queue_.empty(), std::memory_order_release);
            }
            // Runs without the mutex, so callers can post meanwhile. A job must catch its own
            // exceptions, because one that leaves the thread ends the program.
            job(connection_.get(), prepareError_);
        }
        // Closed on the thread that ran the statements, after the last job.
        if (connection_) {
            connection_->close();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    // Mirrors whether queue_ holds anything and changes only under mutex_; it exists for the
    // lock-free spin in loop().
    std::atomic<bool> queued_{false};
    bool stopping_ = false;
    std::thread thread_;
    std::unique_ptr<Connection> connection_;
    // Handed to every job; null when the file's path was found.
    std::exception_ptr prepareError_;
    QString path_;
};

namespace {

// The flag is tested before and after taking the mutex: the first test makes later calls cheap,
// the second stops two databases opened together from both setting the directory.
std::atomic<bool> tempDirectorySet{false};
std::mutex tempDirectoryMutex;

// SQLite's process-wide temporary directory, set once per process.
void setTemporaryDirectoryOnce()
{
    if (tempDirectorySet.load()) {
        return;
    }
    std::lock_guard lock(tempDirectoryMutex);
    if (tempDirectorySet.load()) {
        return;
    }
    const QString tmp = temporaryFolder();
    if (tmp.isEmpty()) {
        throw DbError(DbError::Kind::Open, QStringLiteral("Unable to get temporary directory"));
    }
    // SQLite takes this path as UTF-8.
    const QByteArray path = QDir::toNativeSeparators(tmp).toUtf8();
    if (!sqlite3_temp_directory || path != QByteArray(sqlite3_temp_directory)) {
        char* previous = sqlite3_temp_directory;
        // Allocated by SQLite, because the variable must hold memory that sqlite3_free() can
        // release. The old string is freed only after the variable points to the new one.
        sqlite3_temp_directory = sqlite3_mprintf("%s", path.constData());
        sqlite3_free(previous);
    }
    // Set last, so after a failure the next database tries again.
    tempDirectorySet.store(true);
}

// Quoted, a name that is also an SQL keyword still parses. It goes in as it stands and so must
// hold no double quote.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// 3 gives "?, ?, ?" and 0 gives an empty string.
QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    return s;
}

// The worker's connection, ready for statements; the failure of its set-up otherwise.
Connection& readyConnection(Connection* connection, const std::exception_ptr& prepareError)
{
    // Tested first: after a failed set-up the connection is null too, and the general "closed"
    // error would hide the real cause.
    if (prepareError) {
        std::rethrow_exception(prepareError);
    }
    if (!connection) {
        throw DbError(DbError::Kind::State, QStringLiteral("The database is closed"));
    }
    connection->ensureReady();
    return *connection;
}

}  // namespace

// ---- statements ----

namespace sql {

// Names and arguments come from one walk over the map, so the nth ? belongs to the nth column.
// Columns id and name give INSERT INTO "t" ("id", "name") VALUES (?, ?).
BatchStatement insert(const TableObject& table, const ColumnMap& map)
{
    // SQLite accepts no empty column list, so a row of defaults needs its own form.
    if (map.isEmpty()) {
        return {QStringLiteral("INSERT INTO ") + quoted(table.sqlName()) + QStringLiteral(" DEFAULT VALUES"), {}};
    }
    QStringList names;
    QList<SqlValue> args;
    for (const auto& [name, value] : map) {
        names << quoted(name);
        args << value;
    }
    return {QStringLiteral("INSERT INTO ") + quoted(table.sqlName()) + QStringLiteral(" (") + names.join(u", ")
                + QStringLiteral(") VALUES (") + placeholders(args.size()) + QLatin1Char(')'),
            args};
}

// Only a clash on the primary key turns into an update; a clash on another unique column still
// fails. Columns missing from the map keep their value in the existing row.
BatchStatement insertOrUpdate(const TableObject& table, const ColumnMap& map)
{
    BatchStatement s = insert(table, map);
    if (map.isEmpty()) {
        return s;
    }
    // The update assigns the inserted values again, by their numbers: each value is bound
    // once.
    QStringList sets;
    // Plain ? marks are numbered from 1 in order, so the first column is ?1. For id and name the
    // update reads "id" = ?1, "name" = ?2.
    int number = 0;
    for (const auto& [name, value] : map) {
        sets << quoted(name) + QStringLiteral(" = ?") + QString::number(++number);
    }
    s.sql += QStringLiteral(" ON CONFLICT(") + quoted(QString::fromLatin1(table.def().primaryKey))
             + QStringLiteral(") DO UPDATE SET ") + sets.join(u", ");
    return s;
}

// The map needs at least one column, or the SET list is empty and the SQL invalid. An empty where
// changes every row.
BatchStatement update(const TableObject& table, const ColumnMap& map, const QString& where, QList<SqlValue> args)
{
    QStringList sets;
    QList<SqlValue> all;
    for (const auto& [name, value] : map) {
        sets << quoted(name) + QStringLiteral(" = ?");
        all << value;
    }
    // The condition's arguments follow the assigned values, as their ? marks do in the text.
    all << args;
    QString text = QStringLiteral("UPDATE ") + quoted(table.sqlName()) + QStringLiteral(" SET ") + sets.join(u", ");
    if (!where.isEmpty()) {
        text += QStringLiteral(" WHERE ") + where;
    }
    return {text, all};
}

// An empty where deletes every row.
BatchStatement deleteWhere(const TableObject& table, const QString& where, QList<SqlValue> args)
{
    QString text = QStringLiteral("DELETE FROM ") + quoted(table.sqlName());
    if (!where.isEmpty()) {
        text += QStringLiteral(" WHERE ") + where;
    }
    return {text, std::move(args)};
}

BatchStatement select(const TableObject& table, const Query& q)
{
    QString text = QStringLiteral("SELECT * FROM ") + quoted(table.sqlName());
    QList<SqlValue> args = q.args;
    if (!q.where.isEmpty()) {
        text += QStringLiteral(" WHERE ") + q.where;
    }
    if (!q.orderBy.isEmpty()) {
        text += QStringLiteral(" ORDER BY ") + q.orderBy;
    }
    // SQL allows OFFSET only after LIMIT, so an offset without a limit is ignored. Both values are
    // bound after the condition's own arguments, matching the order of the marks.
    if (q.limit) {
        text += QStringLiteral(" LIMIT ?");
        args << *q.limit;
        if (q.offset) {
            text += QStringLiteral(" OFFSET ?");
            args << *q.offset;
        }
    }
    return {text, args};
}

}  // namespace sql

namespace detail {

QSet<QString> tableSet(const QString& table)
{
    QSet<QString> s;
    s.insert(table);
    return s;
}

QList<ResultRow> runQuery(Connection& c, const BatchStatement& s)
{
    return c.query(s.sql, s.args);
}

int runStatement(Connection& c, const BatchStatement& s)
{
    return c.execute(s.sql, s.args);
}

void rollbackIfActive(Connection& c)
{
    // SQLite ends a transaction by itself after some errors, and a ROLLBACK would then fail.
    if (c.inTransaction()) {
        c.execute(QString::fromLatin1("ROLLBACK"));
    }
}

qint64 runInsert(Connection& c, const BatchStatement& s)
{
    c.execute(s.sql, s.args);
    // Read in the same job as the insert, so no other insert on this connection can come between.
    return c.lastInsertRowId();
}

}  // namespace detail

// Reuses the SQL text when a write has the same kind, table and columns in the same order as the
// last one: 500 rows of one shape build the text once and add only arguments. Columns in another
// order count as a new shape, because the arguments are bound by position.
void Batch::appendWrite(bool upsert, const TableObject& table, ColumnMap map)
{
    bool same = lastShape_ && lastShape_->upsert == upsert && lastShape_->table == table.id()
                && lastShape_->columns.size() == map.size();
    // The sizes were compared first, so the index stays inside both lists.
    for (qsizetype i = 0; same && i < map.size(); ++i) {
        same = lastShape_->columns[i] == map[i].first;
    }
    if (!same) {
        BatchStatement s = upsert ? sql::insertOrUpdate(table, map) : sql::insert(table, map);
        // Copies the SQL before the statement is moved into the list below.
        Shape shape{upsert, table.id(), {}, s.sql};
        for (const auto& entry : map) {
            shape.columns << entry.first;
        }
        lastShape_ = std::move(shape);
        tables_.insert(table.sqlName());
        statements_.append(std::move(s));
        return;
    }
    // The same arguments as sql::insert / sql::insertOrUpdate give.
    QList<SqlValue> args;
    args.reserve(map.size());
    for (auto& entry : map) {
        args << std::move(entry.second);
    }
    // The table's name is already in tables_ from the write that set the shape.
    statements_.append({lastShape_->sql, std::move(args)});
}

// The SQL is not parsed, so the caller must name the written tables; a table left out wakes no
// watcher.
void Batch::customStatement(QString sql, QList<SqlValue> args, const QSet<QString>& tables)
{
    statements_.append({std::move(sql), std::move(args)});
    tables_.unite(tables);
}

// The marker carries no SQL and keeps its place among the statements, so the fault point is
// reached exactly between its neighbours.
void Batch::faultPoint(FaultPoint point)
{
    BatchStatement marker;
    marker.fault = point;
    statements_.append(std::move(marker));
}

namespace {
void runBatchStatement(Connection& c, const BatchStatement& s)
{
    if (s.fault) {
        db::faultPoint(*s.fault);
        return;
    }
    c.execute(s.sql, s.args);
}
}  // namespace

// ---- executor ----

QCoro::Task<QList<ResultRow>> DbExecutor::customSelect(QString sql, QList<SqlValue> args)
{
    // The job runs on another thread and so holds its own copy of the SQL and the arguments.
    BatchStatement s{std::move(sql), std::move(args)};
    std::function<QList<ResultRow>(Connection&)> job = [s](Connection& c) { return c.query(s.sql, s.args); };
    // The empty set reports no written table, so a write sent through here would reach no watcher.
    co_return co_await run<QList<ResultRow>>(std::move(job), QSet<QString>());
}

QCoro::Task<int> DbExecutor::customUpdate(QString sql, QList<SqlValue> args, QSet<QString> tables)
{
    BatchStatement s{std::move(sql), std::move(args)};
    std::function<int(Connection&)> job = [s](Connection& c) { return c.execute(s.sql, s.args); };
    co_return co_await run<int>(std::move(job), std::move(tables));
}

QCoro::Task<void> DbExecutor::batch(std::function<void(Batch&)> build)
{
    Batch b;
    build(b);  // integrity checks run here, before any SQL
    // An empty batch costs no job and no transaction.
    if (b.statements().isEmpty()) {
        co_return;
    }
    // Inside a transaction the batch joins it, since SQLite does not nest BEGIN. A failure there
    // is passed on and the rollback left to the transaction's owner.
    const bool ownTransaction = !tx_;
    // The whole batch is one job, so no other job runs between its statements.
    std::function<void(Connection&)> job = [statements = b.statements(), ownTransaction](Connection& c) {
        if (ownTransaction) {
            c.execute(QString::fromLatin1("BEGIN"));
        }
        try {
            for (const BatchStatement& s : statements) {
                runBatchStatement(c, s);
            }
            if (ownTransaction) {
                c.execute(QString::fromLatin1("COMMIT"));
            }
        } catch (...) {
            // Also reached when COMMIT itself fails; the transaction may or may not still be open
            // then.
            if (ownTransaction && c.inTransaction()) {
                c.execute(QString::fromLatin1("ROLLBACK"));
            }
            throw;
        }
    };
    co_await run<void>(std::move(job), b.tables());
}

// ---- work on the worker ----

qint64 DbWork::forEachRow(const QString& sql, const QList<SqlValue>& args,
                          const std::function<void(const RowReader&)>& onRow)
{
    return c_->forEachRow(sql, args, onRow);
}

QList<ResultRow> DbWork::customSelect(const QString& sql, const QList<SqlValue>& args)
{
    return c_->query(sql, args);
}

int DbWork::customUpdate(const QString& sql, const QList<SqlValue>& args, const QSet<QString>& tables)
{
    const int changed = c_->execute(sql, args);
    // Noted only after the statement went through; one that throws adds no table.
    written_.unite(tables);
    return changed;
}

qint64 DbWork::runInsert(const BatchStatement& s, const QString& table)
{
    c_->execute(s.sql, s.args);
    written_.insert(table);
    return c_->lastInsertRowId();
}

void DbWork::batch(const Batch& b)
{
    if (b.statements().isEmpty()) {
        return;
    }
    // The statements and the note of their tables share one transaction.
    transaction([&] {
        for (const BatchStatement& s : b.statements()) {
            runBatchStatement(*c_, s);
        }
        written_.unite(b.tables());
    });
}

bool DbWork::inTransaction() const
{
    return c_->inTransaction();
}

void DbWork::begin()
{
    c_->execute(QString::fromLatin1("BEGIN"));
}

void DbWork::commit()
{
    c_->execute(QString::fromLatin1("COMMIT"));
}

void DbWork::rollback()
{
    // SQLite may already have ended the transaction after a serious error.
    if (c_->inTransaction()) {
        try {
            c_->execute(QString::fromLatin1("ROLLBACK"));
        } catch (...) {
            // The failure that led here is the one to report.
        }
    }
}

QCoro::Task<void> DbExecutor::readSideBySide(std::function<void(DbWork&)> first, std::function<void(DbWork&)> second)
{
    // Outside a transaction the two reads can run on two connections at once; inside one they run
    // in turn on the worker.
    if (!tx_) {
        co_await db_->runSideBySide(std::move(first), std::move(second));
        co_return;
    }
    // The second connection cannot see the transaction's writes.
    std::function<void(DbWork&)> both = [&first, &second](DbWork& w) {
        first(w);
        second(w);
    };
    // The references in both point to this coroutine's own parameters, which live until the
    // co_await ends.
    co_await onWorker<void>(std::move(both));
}

// ---- database ----

std::unique_ptr<AppDatabase> AppDatabase::open(std::optional<QString> file)
{
    return std::unique_ptr<AppDatabase>(new AppDatabase(std::move(file)));
}

AppDatabase::AppDatabase(std::optional<QString> file)
    : DbExecutor(this, nullptr), worker_(std::make_unique<DbWorker>()), reader_(std::make_unique<DbWorker>()),
      requestedFile_(std::move(file))
{
    lock_.context = this;
    // The file is opened later, from the event loop, so the constructor reports no failure of its
    // own. Statements sent before that wait in the worker's queue.
    QTimer::singleShot(0, this, [this] { prepare(); });
}

AppDatabase::~AppDatabase()
{
    // Both threads are joined before the members their jobs use, such as prepared_, are destroyed.
    reader_->stop();
    worker_->stop();
}

QString AppDatabase::openDatabaseFile()
{
    const QString docs = documentsFolder();
    if (docs.isEmpty()) {
        throw DbError(DbError::Kind::Open, QStringLiteral("Unable to get application documents directory"));
    }
    return QDir(docs).filePath(QString::fromLatin1(fileName));
}

void AppDatabase::prepare()
{
    // The timer and close() may both call this; the second call changes nothing.
    if (worker_->started() || closed_) {
        return;
    }
    try {
        setTemporaryDirectoryOnce();
        const QString path = requestedFile_ ? *requestedFile_ : openDatabaseFile();
        worker_->start(path, nullptr);
    } catch (...) {
        // The thread starts even after a failure, without a connection: queued jobs then receive
        // the error instead of waiting for ever.
        worker_->start(std::nullopt, std::current_exception());
    }
}

// Empty until prepare() has found the path, and still empty if that failed.
QString AppDatabase::filePath() const
{
    return worker_->path();
}

QList<const TableObject*> AppDatabase::schemaTables() const
{
    return {&gyms_,
            &users_,
            &plans_,
            &planPriceHistory_,
            &members_,
            &subscriptions_,
            &subscriptionFreezes_,
            &payments_,
            &dailyEntries_,
            &checkins_,
            &expenses_,
            &cardTemplates_,
            &photoUploads_,
            &userNotifications_,
            &pendingOps_,
            &syncState_};
}

void AppDatabase::AsyncLock::release()
{
    // held stays true when a waiter takes over, so the lock never looks free between two owners.
    // Waiters are served in the order they came.
    if (waiters.empty()) {
        held = false;
        return;
    }
    // Ownership passes straight to the next waiter, resumed from the event loop.
    const std::coroutine_handle<> next = waiters.front();
    waiters.pop_front();
    QMetaObject::invokeMethod(
        context, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<void> AppDatabase::acquireConnection()
{
    // Each acquisition needs exactly one releaseConnection(), on failure too, or later statements
    // wait for ever.
    co_await lock_.acquire();
}

void AppDatabase::releaseConnection()
{
    lock_.release();
}

void AppDatabase::JobAwaiter::await_suspend(std::coroutine_handle<> h)
{
    // Copied out of the awaiter, like h. The queued call may resume the coroutine and destroy the
    // awaiter before the closure returns, so nothing of this may be read after it is posted.
    QObject* context = db;
    db->worker_->post([this, h, context](Connection* connection, const std::exception_ptr& prepareError) {
        try {
            Connection& ready = readyConnection(connection, prepareError);
            // The release store pairs with the acquire load in runSideBySide(): whoever sees true
            // also sees the prepared file.
            db->prepared_.store(true, std::memory_order_release);
            job(ready);
        } catch (...) {
            // Kept for the waiting coroutine; thrown on, it would end the worker thread and the
            // program.
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            context, [h] { h.resume(); }, Qt::QueuedConnection);
    });
}

QCoro::Task<void> AppDatabase::runErased(std::function<void(Connection&)> job, std::shared_ptr<TxState> tx,
                                         QSet<QString> writes)
{
    throwIfUnavailable();
    // A plain statement waits while a transaction holds the connection.
    const bool ownsLock = !tx;
    // With a transaction given, its owner already holds the lock, and waiting for it here would
    // never end.
    if (ownsLock) {
        co_await lock_.acquire();
        try {
            // Asked again, because the database may have been closed or found unusable during the
            // wait.
            throwIfUnavailable();
        } catch (...) {
            lock_.release();
            throw;
        }
    }
    JobAwaiter awaiter{this, std::move(job), nullptr};
    std::exception_ptr error;
    try {
        co_await awaiter;
    } catch (...) {
        // Held back until the lock is released, so a failed statement does not block the next one.
        error = std::current_exception();
    }
    if (ownsLock) {
        lock_.release();
    }
    if (error) {
        noteFailure(error);
        std::rethrow_exception(error);
    }
    // Reached only on success. Tables written inside a transaction are collected in it instead, so
    // watchers are not told of changes that are not yet committed.
    if (!writes.isEmpty()) {
        if (tx) {
            tx->written.unite(writes);
        } else {
            notifyWrites(writes);
        }
    }
}

void AppDatabase::recordWrites(const std::shared_ptr<TxState>& tx, const QSet<QString>& tables)
{
    // The same routing as at the end of runErased(), for writes counted elsewhere.
    if (tables.isEmpty()) {
        return;
    }
    if (tx) {
        tx->written.unite(tables);
    } else {
        notifyWrites(tables);
    }
}

void AppDatabase::notifyWrites(const QSet<QString>& tables)
{
    for (const QString& t : tables) {
        // Counted before the signal, so a receiver already sees the new numbers.
        ++writeCounts_[t];
    }
    if (!tables.isEmpty()) {
        // A write that went through shows the storage works again.
        setStorageFailing(false);
        emit tablesUpdated(tables);
    }
}

void AppDatabase::throwIfUnavailable() const
{
    // Closing comes first: a closed database reports that even if its file was also found
    // unusable.
    if (closed_) {
        throw DbError(DbError::Kind::State, QString::fromLatin1("The database is closed"));
    }
    if (unusable_) {
        std::rethrow_exception(unusable_);
    }
}

namespace {

// Failures of the file or the disk under it, as opposed to a refused statement (a
// constraint, a bad value) that the next one may not meet.
bool isStorageFailure(const DbError& e)
{
    if (e.kind() != DbError::Kind::Sqlite && e.kind() != DbError::Kind::Open) {
        return false;
    }
    // The low byte is the primary code; extended codes add detail above it. SQLITE_IOERR_WRITE is
    // 778, and 778 & 0xff is 10, SQLITE_IOERR.
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

}  // namespace

void AppDatabase::noteFailure(const std::exception_ptr& error)
{
    try {
        // Rethrown only to learn its type; exceptions other than DbError are ignored here. This
        // can raise the flag but never lower it, which a later write does.
        std::rethrow_exception(error);
    } catch (const DbError& e) {
        if (isStorageFailure(e)) {
            setStorageFailing(true);
        }
    } catch (...) {
    }
}

void AppDatabase::setStorageFailing(bool failing)
{
    // The signal goes out on a change only, not for each further failure.
    if (storageFailing_ == failing) {
        return;
    }
    storageFailing_ = failing;
    emit storageFailingChanged();
}

namespace {

// The two halves of a side-by-side read: the caller resumes when both have ended.
struct SideBySide {
    // Each half writes its own fields, so they need no lock; the count in running makes them
    // visible to the coroutine that reads them afterwards.
    std::function<void(DbWork&)> first;
    std::function<void(DbWork&)> second;
    std::exception_ptr firstError;
    std::exception_ptr secondError;
    QSet<QString> written;
    // Set when the second connection did not open, as opposed to a read that failed on it.
    bool readerUnavailable = false;
    std::atomic<int> running{2};
};

}  // namespace

// Runs first on the worker and second on the read-only connection at the same time, and resumes
// when both have ended. Without a usable second connection both run in turn on the worker. If both
// fail, the error of first is thrown.
QCoro::Task<void> AppDatabase::runSideBySide(std::function<void(DbWork&)> first, std::function<void(DbWork&)> second)
{
    // (Locals that live across co_await stay at function scope: GCC 12 mishandles them
    // in nested blocks.)
    std::function<void(DbWork&)> both = [&first, &second](DbWork& w) {
        first(w);
        second(w);
    };
    if (!prepared_.load(std::memory_order_acquire) || readerUnavailable_) {
        // The second connection may only open a file the worker has prepared.
        co_await onWorker<void>(std::move(both));
        co_return;
    }
    throwIfUnavailable();
    // Held throughout: no write of this database waits on the second connection's read lock.
    co_await lock_.acquire();
    try {
        // The state may have changed during the wait, and the lock must not stay held if it did.
        throwIfUnavailable();
    } catch (...) {
        lock_.release();
        throw;
    }
    // Started on first use, so a database that never reads side by side has no second thread. The
    // path is known by now, because prepared_ was true.
    if (!reader_->started()) {
        reader_->start(worker_->path(), nullptr, true);
    }
    // Shared by the coroutine and both jobs, so it lasts as long as the slowest of them.
    auto state = std::make_shared<SideBySide>();
    state->first = std::move(first);
    state->second = std::move(second);

    struct Awaiter {
        AppDatabase* db;
        std::shared_ptr<SideBySide> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            QObject* context = db;
            const AppDatabase* database = db;
            auto ended = [context, h](SideBySide& s) {
                // fetch_sub returns the old count: the half that gets 2 does nothing, the one that
                // gets 1 is last and resumes the caller, once.
                if (s.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    QMetaObject::invokeMethod(
                        context, [h] { h.resume(); }, Qt::QueuedConnection);
                }
            };
            std::shared_ptr<SideBySide> s = state;
            db->worker_->post([s, database, ended](Connection* connection, const std::exception_ptr& prepareError) {
                try {
                    DbWork w(readyConnection(connection, prepareError), *database);
                    try {
                        s->first(w);
                    } catch (...) {
                        // Statements that ran before the failure may have changed tables, so their
                        // names are kept and announced.
                        s->written = std::move(w.written_);
                        throw;
                    }
                    s->written = std::move(w.written_);
                } catch (...) {
                    s->firstError = std::current_exception();
                }
                ended(*s);
            });
            db->reader_->post([s, database, ended](Connection* connection, const std::exception_ptr&) {
                try {
                    if (!connection) {
                        throw DbError(DbError::Kind::State, QStringLiteral("The database is closed"));
                    }
                    bool opened = true;
                    try {
                        // Has its own try so that a failed opening leads to the fallback, while an
                        // error of the read itself goes to secondError.
                        connection->ensureReady();
                    } catch (...) {
                        opened = false;
                    }
                    if (opened) {
                        DbWork w(*connection, *database);
                        s->second(w);
                    } else {
                        s->readerUnavailable = true;
                    }
                } catch (...) {
                    s->secondError = std::current_exception();
                }
                ended(*s);
            });
        }
        void await_resume() const noexcept {}
    };
    Awaiter together{this, state};
    co_await together;

    // The second connection could not open: its read runs on the worker, now and from now on.
    const bool again = state->readerUnavailable && !state->firstError;
    const AppDatabase* database = this;
    JobAwaiter onWorkerInstead{this,
                               [state, database](Connection& c) {
                                   DbWork w(c, *database);
                                   state->second(w);
                               },
                               nullptr};
    // The lock is still held, so the job is posted directly; going through runErased() would wait
    // for this very lock. When first has failed this is skipped, since its error is thrown anyway.
    if (again) {
        readerUnavailable_ = true;
        try {
            co_await onWorkerInstead;
        } catch (...) {
            state->secondError = std::current_exception();
        }
    }
    // Released before any error is thrown, and the written tables are announced even when a half
    // failed.
    lock_.release();
    recordWrites(nullptr, state->written);
    if (state->firstError) {
        std::rethrow_exception(state->firstError);
    }
    if (state->secondError) {
        std::rethrow_exception(state->secondError);
    }
}

namespace {

// Why a file that failed to open or to take its schema cannot be used.
DbUnusable::Reason openingFailureReason(const DbError& e)
{
    using Reason = DbUnusable::Reason;
    switch (e.kind()) {
    case DbError::Kind::State:
        // The schema set-up refuses a file only when a newer version of the app wrote it.
        return Reason::newerVersion;
    case DbError::Kind::InvalidArgument:
        // A schema version that no version of the app ever wrote.
        return Reason::damaged;
    default:
        break;
    }
    // The kind of error is judged before the code; what is left is sorted by primary code, and an
    // unlisted one, such as a busy file, counts as cannotOpen.
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_NOTADB:
        return Reason::notDatabase;
    case SQLITE_CORRUPT:
        return Reason::damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Reason::noWriteAccess;
    default:
        return Reason::cannotOpen;
    }
}

// Another program holding the file says nothing about the file itself.
bool heldElsewhere(const DbError& e)
{
    // checkFile() uses this to report such a file as cannotOpen instead of damaged or
    // write-protected.
    const int code = e.sqliteCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// On the worker, with the file open at the current schema: every page reads back whole,
// and a write goes through. The write changes one page in the cache (the journal is made
// beside the file, which needs the folder's write access) and is rolled back before
// anything reaches the file.
void checkFile(Connection& c, const QString& path)
{
    // quick_check answers a sound file with the single row "ok" and otherwise lists problems, of
    // which the first goes into the message. No row, several rows or another text all count as
    // failure.
    try {
        const QString sql = QString::fromLatin1("PRAGMA quick_check");
        const QList<ResultRow> rows = c.query(sql, {});
        const SqlValue* first = rows.isEmpty() ? nullptr : &rows.first().at(0);
        const QString verdict =
            first && std::holds_alternative<QString>(*first) ? std::get<QString>(*first) : QString();
        if (rows.size() != 1 || verdict != QLatin1String("ok")) {
            // Thrown with SQLITE_CORRUPT, so the handler below turns it into damaged.
            throw DbError(DbError::Kind::Sqlite, QStringLiteral("The file failed its check: %1").arg(verdict), sql,
                          SQLITE_CORRUPT);
        }
    } catch (const DbError& e) {
        throw DbUnusable(heldElsewhere(e) ? DbUnusable::Reason::cannotOpen : DbUnusable::Reason::damaged, e, path);
    }
    try {
        // SQLite can open a file it may not write to as read-only without an error, so this is
        // asked outright.
        if (sqlite3_db_readonly(c.handle(), "main") == 1) {
            throw DbError(DbError::Kind::Sqlite, QStringLiteral("The file could only be opened for reading"), {},
                          SQLITE_READONLY);
        }
        // IMMEDIATE takes the write lock at once, so a file held by another program shows up here.
        c.execute(QString::fromLatin1("BEGIN IMMEDIATE"));
        c.execute(QString::fromLatin1("PRAGMA user_version = %1").arg(kSchemaVersion));
        c.execute(QString::fromLatin1("ROLLBACK"));
    } catch (const DbError& e) {
        // A transaction left open would swallow the statements of later jobs. A failure of this
        // clean-up is dropped so that e is the one reported.
        try {
            detail::rollbackIfActive(c);
        } catch (...) {
        }
        throw DbUnusable(heldElsewhere(e) ? DbUnusable::Reason::cannotOpen : DbUnusable::Reason::noWriteAccess, e,
                         path);
    }
}

}  // namespace

// Checks the file once on the worker and remembers a bad verdict in unusable_, after which
// throwIfUnavailable() refuses every statement with the same error. A good verdict is not kept, so
// another call checks again.
QCoro::Task<void> AppDatabase::checkUsable()
{
    if (closed_) {
        throw DbError(DbError::Kind::State, QString::fromLatin1("The database is closed"));
    }
    if (unusable_) {
        std::rethrow_exception(unusable_);
    }
    // The file's place, for the failures that happen before the worker knows it.
    QString path = filePath();
    if (path.isEmpty()) {
        try {
            path = requestedFile_ ? *requestedFile_ : openDatabaseFile();
        } catch (const DbError&) {
        }
    }
    std::function<void(Connection&)> check = [path](Connection& c) { checkFile(c, path); };
    std::exception_ptr error;
    try {
        // Sent without written tables, so no watcher runs because of the check.
        co_await runErased(std::move(check), nullptr, QSet<QString>());
    } catch (const DbUnusable&) {
        // checkFile() has already given the reason and the path.
        error = std::current_exception();
    } catch (const DbError& e) {
        // The opening or the schema set-up failed before the check could run (unless the
        // database was closed meanwhile, which says nothing about the file).
        error =
            closed_ ? std::current_exception() : std::make_exception_ptr(DbUnusable(openingFailureReason(e), e, path));
    }
    if (error) {
        // A failure caused by closing is thrown but not recorded as a verdict on the file.
        if (!closed_) {
            unusable_ = error;
        }
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> AppDatabase::close()
{
    if (closed_) {
        co_return;
    }
    prepare();  // a database closed before its first statement still ends cleanly
    // Waits for a running transaction or statement to end. Statements queued behind this call get
    // the lock later and find closed_ set when they ask again.
    co_await lock_.acquire();
    closed_ = true;
    // Posted directly, because runErased() would refuse it now that closed_ is true.
    JobAwaiter awaiter{this, [](Connection& c) { c.close(); }, nullptr};
    try {
        co_await awaiter;
    } catch (...) {
        // Closing a database whose opening failed is fine.
    }
    lock_.release();
    // Blocks until both threads have ended.
    reader_->stop();
    worker_->stop();
}

// Rows are passed on unchanged; readsFrom must name the tables the SQL reads, as only writes to
// those run it again.
Watch<QList<ResultRow>> AppDatabase::watchCustom(QString sql, QList<SqlValue> args, QSet<QString> readsFrom)
{
    return Watch<QList<ResultRow>>(this, std::move(sql), std::move(args), std::move(readsFrom),
                                   [](const QList<ResultRow>& rows) { return rows; });
}

// ---- watched queries ----

WatchSubscription::WatchSubscription(AppDatabase* db, QString sql, QList<SqlValue> args, QSet<QString> tables,
                                     std::function<void(const QList<ResultRow>&)> deliver,
                                     std::function<void(const std::exception_ptr&)> onError, QObject* parent)
    : QObject(parent), db_(db), sql_(std::move(sql)), args_(std::move(args)), tables_(std::move(tables)),
      deliver_(std::move(deliver)), onError_(std::move(onError))
{
    // With this as context, Qt drops the connection when the subscription is destroyed.
    connect(db, &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& written) {
        if (written.intersects(tables_)) {
            schedule();
        }
    });
    // The first result comes without waiting for a write.
    schedule();
}

WatchSubscription::~WatchSubscription() = default;

void WatchSubscription::schedule()
{
    // One query at a time: three writes during a run lead to one further run, not three.
    if (running_) {
        dirty_ = true;  // run once more when the current run ends
        return;
    }
    running_ = true;
    runOnce(QPointer<WatchSubscription>(this));
}

// Takes a QPointer by value, because the subscription may be destroyed while the query runs; self
// is tested again after each point where that can happen.
QCoro::Task<void> WatchSubscription::runOnce(QPointer<WatchSubscription> self)
{
    for (;;) {
        if (!self || !self->db_) {
            co_return;
        }
        // Cleared before the query, so a write arriving while it runs sets it again and is not
        // missed.
        self->dirty_ = false;
        std::exception_ptr error;
        QList<ResultRow> rows;
        try {
            rows = co_await self->db_->customSelect(self->sql_, self->args_);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // Counts failed runs too.
        ++self->deliveries_;
        if (error) {
            // The error handler may be left empty; deliver_ is called untested and must be set. A
            // failed run does not end the watch, and the next write queries again.
            if (self->onError_) {
                self->onError_(error);
            }
        } else {
            self->deliver_(rows);
        }
        // The callback may have destroyed the subscription. Nothing suspends between this test and
        // clearing running_, so no write can slip in unseen.
        if (!self || !self->dirty_) {
            if (self) {
                self->running_ = false;
            }
            co_return;
        }
    }
}

}  // namespace korvane::db
