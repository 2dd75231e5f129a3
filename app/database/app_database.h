#pragma once
// The one local database of the app. One SQLite connection lives on a background
// worker thread; every statement is an asynchronous request to it, carried out one at a
// time, so the UI thread never blocks. The file is opened (and created or upgraded) by
// the first statement. A second, read-only connection on a thread of its own serves only
// readSideBySide, for large reads that run beside the worker's.
//
//   auto db = AppDatabase::open();                       // nothing touches the disk yet
//   co_await db->insert(db->members(), MembersCompanion::insert(...));
//   co_await db->transaction([&](DbExecutor& tx) -> QCoro::Task<> {
//       co_await tx.insert(...);                          // all or nothing
//       co_await writeSyncStateValue(tx, key, value);     // joins the transaction
//   });
//   auto* sub = db->watchRows(db->members()).listen(this, [](const QList<MemberRow>& rows) {...});
//
// GCC 12 mishandles temporaries inside co_await expressions (lambdas converted to
// std::function are destroyed twice; braced lists and QStringLiteral fail to compile):
// bind such arguments to named locals first, then co_await.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// moc of Qt 6.4 cannot parse C++20 concepts, which these headers use.
#ifndef Q_MOC_RUN
#include "app/database/fault_points.h"
#include "app/database/tables.h"

#include <QCoroTask>
#endif

namespace korvane::db {

class AppDatabase;
class Connection;
class DbWorker;

// A select over one table: the where clause and ordering are SQL written in code with
// "?" placeholders; the values always travel as bound arguments.
struct Query {
    QString where;
    QList<SqlValue> args;
    QString orderBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

// A statement collected by a batch.
struct BatchStatement {
    QString sql;
    QList<SqlValue> args;
    // Set on a marker that runs no SQL: the fault point is called there, mid-transaction.
    std::optional<FaultPoint> fault{};
};

// Statements gathered to run in one request to the worker, inside one transaction.
class Batch {
public:
    template <typename T>
    void insert(const T& table, const typename T::Companion& values);
    template <typename T>
    void insertOrUpdate(const T& table, const typename T::Companion& values);
    template <typename T>
    void update(const T& table, const typename T::Companion& values, const QString& where, QList<SqlValue> args);
    template <typename T>
    void deleteWhere(const T& table, const QString& where = {}, QList<SqlValue> args = {});
    void customStatement(QString sql, QList<SqlValue> args, const QSet<QString>& tables);
    // Calls faultPoint(point) at this place of the batch's transaction when it runs.
    void faultPoint(FaultPoint point);

    const QList<BatchStatement>& statements() const { return statements_; }
    const QSet<QString>& tables() const { return tables_; }

private:
    // Rows of one shape (same statement kind, table and columns) share the SQL text of
    // the first, so a batch of many upserts builds it once.
    void appendWrite(bool upsert, const TableObject& table, ColumnMap map);
    struct Shape {
        bool upsert = false;
        TableId table{};
        QStringList columns;
        QString sql;
    };

    QList<BatchStatement> statements_;
    QSet<QString> tables_;
    std::optional<Shape> lastShape_;
};

namespace sql {
BatchStatement insert(const TableObject& table, const ColumnMap& map);
BatchStatement insertOrUpdate(const TableObject& table, const ColumnMap& map);
BatchStatement update(const TableObject& table, const ColumnMap& map, const QString& where, QList<SqlValue> args);
BatchStatement deleteWhere(const TableObject& table, const QString& where, QList<SqlValue> args);
BatchStatement select(const TableObject& table, const Query& q);
}  // namespace sql

struct TxState {
    QSet<QString> written;
};

// A unit of work as it runs on the database worker: synchronous statements on the one
// connection, with no hand-off between them. Handed to the work by DbExecutor::onWorker
// and valid only inside it. Rows decode in place (RowReader), with no per-cell values.
// The tables written reach the watchers when the work has ended, after its commit.
class DbWork {
public:
    DbWork(const DbWork&) = delete;
    DbWork& operator=(const DbWork&) = delete;

    // Hands each result row to `onRow` as it is read; returns the number of rows.
    qint64 forEachRow(const QString& sql, const QList<SqlValue>& args,
                      const std::function<void(const RowReader&)>& onRow);
    // Rows of a table's row type; its columns are found by label (`prefix`.name for one
    // table of a join), the missing ones read as NULL.
    template <typename Row>
    QList<Row> selectRows(const QString& sql, const QList<SqlValue>& args,
                          const std::optional<QString>& prefix = std::nullopt);
    template <typename T>
    QList<typename T::Row> select(const T& table, const Query& q = {});
    QList<ResultRow> customSelect(const QString& sql, const QList<SqlValue>& args = {});
    // Returns the number of changed rows; `tables` are the tables the statement writes.
    int customUpdate(const QString& sql, const QList<SqlValue>& args, const QSet<QString>& tables);
    // Returns the new row's row id.
    template <typename T>
    qint64 insert(const T& table, const typename T::Companion& values);
    // The statements of a batch, all or nothing.
    void batch(const Batch& b);
    // Commits when `body` returns, rolls back when it throws (the exception goes on).
    // Inside an open transaction (the caller's, or an outer one here) joins it.
    template <typename F>
    auto transaction(F&& body) -> std::invoke_result_t<F&>;

    bool inTransaction() const;
    const AppDatabase& database() const { return *db_; }

private:
    DbWork(Connection& c, const AppDatabase& db) : c_(&c), db_(&db) {}
    qint64 runInsert(const BatchStatement& s, const QString& table);
    void begin();
    void commit();
    void rollback();

    Connection* c_;
    const AppDatabase* db_;
    QSet<QString> written_;

    friend class DbExecutor;
    friend class AppDatabase;
};

// Runs statements: the database itself, or the handle a transaction hands its body.
class DbExecutor {
public:
    QCoro::Task<QList<ResultRow>> customSelect(QString sql, QList<SqlValue> args = {});
    // Returns the number of changed rows; `tables` are the tables the statement writes.
    QCoro::Task<int> customUpdate(QString sql, QList<SqlValue> args, QSet<QString> tables);

    template <typename T>
    QCoro::Task<QList<typename T::Row>> select(const T& table, Query q = {});
    // The single matching row or none; more than one row is a failure.
    template <typename T>
    QCoro::Task<std::optional<typename T::Row>> selectSingle(const T& table, Query q = {});
    // Returns the new row's row id.
    template <typename T>
    QCoro::Task<qint64> insert(const T& table, typename T::Companion values);
    template <typename T>
    QCoro::Task<void> insertOrUpdate(const T& table, typename T::Companion values);
    // Returns the number of changed rows.
    template <typename T>
    QCoro::Task<int> update(const T& table, typename T::Companion values, QString where, QList<SqlValue> args = {});
    template <typename T>
    QCoro::Task<int> deleteWhere(const T& table, QString where = {}, QList<SqlValue> args = {});

    // Runs all statements of the batch in one request, in one transaction.
    QCoro::Task<void> batch(std::function<void(Batch&)> build);

    // Runs `work` on the database worker as one request: however many statements it runs,
    // the caller waits for one hand-off. Writes that must stand together go in
    // DbWork::transaction. `work` must not touch objects the UI thread uses meanwhile;
    // it runs while the caller is suspended. Inside a transaction, joins it.
    template <typename R>
    QCoro::Task<R> onWorker(std::function<R(DbWork&)> work);

    // Runs two reads at the same time: `first` on the database worker, `second` on a second,
    // read-only connection to the same file with a thread of its own. No statement of this
    // database runs meanwhile, so both see the same data. Inside a transaction, or before
    // the file is prepared, both run in turn on the worker. Either may hand its rows to the
    // thread pool before it returns. The first failure (of `first` before `second`) goes on.
    QCoro::Task<void> readSideBySide(std::function<void(DbWork&)> first, std::function<void(DbWork&)> second);

    // Runs `body` in a transaction: committed when it completes, rolled back when it
    // throws (the exception then reaches the caller). Inside a transaction, joins it.
    // Watchers hear of the writes once, after the commit.
    template <typename F>
    auto transaction(F body) -> std::invoke_result_t<F&, DbExecutor&>;

    bool inTransaction() const { return tx_ != nullptr; }
    AppDatabase& database() const { return *db_; }

protected:
    DbExecutor(AppDatabase* db, std::shared_ptr<TxState> tx) : db_(db), tx_(std::move(tx)) {}

    template <typename R>
    QCoro::Task<R> run(std::function<R(Connection&)> job, QSet<QString> writes);

    AppDatabase* db_;
    std::shared_ptr<TxState> tx_;

    friend class AppDatabase;
};

class WatchSubscription;

// A query that is run again after every committed write to a table it reads.
template <typename T>
class Watch {
public:
    using Mapper = std::function<T(const QList<ResultRow>&)>;

    Watch(AppDatabase* db, QString sql, QList<SqlValue> args, QSet<QString> tables, Mapper map)
        : db_(db), sql_(std::move(sql)), args_(std::move(args)), tables_(std::move(tables)), map_(std::move(map))
    {
    }

    // Emits the current result soon, then after each relevant commit. Failures (of the
    // query or of reading its rows) reach onError. The subscription is a child of
    // `context`; delete it to stop listening.
    WatchSubscription* listen(QObject* context, std::function<void(const T&)> onValue,
                              std::function<void(const std::exception_ptr&)> onError = {}) const;

    template <typename U>
    Watch<U> map(std::function<U(const T&)> f) const
    {
        Mapper inner = map_;
        return Watch<U>(db_, sql_, args_, tables_, [inner, f](const QList<ResultRow>& rows) { return f(inner(rows)); });
    }

private:
    AppDatabase* db_;
    QString sql_;
    QList<SqlValue> args_;
    QSet<QString> tables_;
    Mapper map_;
};

class WatchSubscription : public QObject {
    Q_OBJECT
public:
    WatchSubscription(AppDatabase* db, QString sql, QList<SqlValue> args, QSet<QString> tables,
                      std::function<void(const QList<ResultRow>&)> deliver,
                      std::function<void(const std::exception_ptr&)> onError, QObject* parent);
    ~WatchSubscription() override;

    // How many times a result or a failure was delivered.
    int deliveries() const { return deliveries_; }

private:
    void schedule();
    static QCoro::Task<void> runOnce(QPointer<WatchSubscription> self);

    QPointer<AppDatabase> db_;
    QString sql_;
    QList<SqlValue> args_;
    QSet<QString> tables_;
    std::function<void(const QList<ResultRow>&)> deliver_;
    std::function<void(const std::exception_ptr&)> onError_;
    bool running_ = false;
    bool dirty_ = false;
    int deliveries_ = 0;
};

class AppDatabase : public QObject, public DbExecutor {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;
    static constexpr const char* fileName = "plovest.sqlite";

    // Made without touching the disk. Without a file, the file is "plovest.sqlite" in the
    // Documents folder (or KORVANE_PROFILE_DIR); its preparation starts at the next turn
    // of the event loop.
    static std::unique_ptr<AppDatabase> open(std::optional<QString> file = std::nullopt);
    ~AppDatabase() override;

    // The Documents folder joined with "plovest.sqlite". Throws DbError when there is none.
    static QString openDatabaseFile();

    // Opens the file when that has not happened yet, then checks that this desk can work
    // with it: every page reads back whole, and a write would go through (tried inside a
    // transaction that is rolled back, so the file does not change). Throws DbUnusable
    // saying why not; from then on every statement of this object fails with it.
    QCoro::Task<void> checkUsable();

    // True from a statement that failed because the file could not be written or read
    // (no write access, no room, a disk fault, damage) until the next committed write.
    bool storageFailing() const { return storageFailing_; }

    // Ends the connection and its worker; later statements fail.
    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }
    // The path of the file once prepared (empty before).
    QString filePath() const;

    const GymsTable& gyms() const { return gyms_; }
    const UsersTable& users() const { return users_; }
    const PlansTable& plans() const { return plans_; }
    const PlanPriceHistoryTable& planPriceHistory() const { return planPriceHistory_; }
    const MembersTable& members() const { return members_; }
    const SubscriptionsTable& subscriptions() const { return subscriptions_; }
    const SubscriptionFreezesTable& subscriptionFreezes() const { return subscriptionFreezes_; }
    const PaymentsTable& payments() const { return payments_; }
    const DailyEntriesTable& dailyEntries() const { return dailyEntries_; }
    const CheckinsTable& checkins() const { return checkins_; }
    const ExpensesTable& expenses() const { return expenses_; }
    const CardTemplatesTable& cardTemplates() const { return cardTemplates_; }
    const PhotoUploadsTable& photoUploads() const { return photoUploads_; }
    const UserNotificationsTable& userNotifications() const { return userNotifications_; }
    const PendingOpsTable& pendingOps() const { return pendingOps_; }
    const SyncStateTable& syncState() const { return syncState_; }

    // The sixteen tables in creation order (the fifteen indexes follow them in the
    // schema; see schemaIndexes()).
    QList<const TableObject*> schemaTables() const;

    // Watched queries.
    Watch<QList<ResultRow>> watchCustom(QString sql, QList<SqlValue> args, QSet<QString> readsFrom);
    template <typename T>
    Watch<QList<typename T::Row>> watchRows(const T& table, Query q = {});
    template <typename T>
    Watch<std::optional<typename T::Row>> watchSingle(const T& table, Query q = {});

    // How many committed writes have touched `table` so far (as tablesUpdated reports
    // them): a reader that notes it before reading can tell later whether what it read
    // may have changed since.
    quint64 writesTo(const QString& table) const { return writeCounts_.value(table); }

    // The device's clock, which stamps the changes this desk records for the server
    // (device_time and created_at in the outbox): the system clock unless one is given.
    void setDeviceClock(std::function<DateTime()> clock) { deviceClock_ = std::move(clock); }
    DateTime deviceNow() const { return deviceClock_ ? deviceClock_() : DateTime::nowUtc(); }

signals:
    // After every committed write, with the tables it touched.
    void tablesUpdated(const QSet<QString>& tables);
    void storageFailingChanged();

private:
    explicit AppDatabase(std::optional<QString> file);
    void prepare();
    void notifyWrites(const QSet<QString>& tables);
    // Fails when this object is closed or its file was found unusable.
    void throwIfUnavailable() const;
    void noteFailure(const std::exception_ptr& error);
    void setStorageFailing(bool failing);
    // Written inside a transaction: heard of at its commit; otherwise now.
    void recordWrites(const std::shared_ptr<TxState>& tx, const QSet<QString>& tables);

    struct AsyncLock {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiters;
        QObject* context = nullptr;
        struct Awaiter {
            AsyncLock* lock;
            bool await_ready() const noexcept
            {
                if (!lock->held) {
                    lock->held = true;
                    return true;
                }
                return false;
            }
            void await_suspend(std::coroutine_handle<> h) { lock->waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        Awaiter acquire() { return Awaiter{this}; }
        void release();
    };

    struct JobAwaiter {
        AppDatabase* db;
        std::function<void(Connection&)> job;
        std::exception_ptr error;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume()
        {
            if (error) {
                std::rethrow_exception(error);
            }
        }
    };

    QCoro::Task<void> runErased(std::function<void(Connection&)> job, std::shared_ptr<TxState> tx,
                                QSet<QString> writes);
    QCoro::Task<void> acquireConnection();
    void releaseConnection();
    QCoro::Task<void> runSideBySide(std::function<void(DbWork&)> first, std::function<void(DbWork&)> second);

    std::unique_ptr<DbWorker> worker_;
    // The second connection, for reads beside the worker's; started at its first use.
    std::unique_ptr<DbWorker> reader_;
    // Set on the worker once its connection has opened and prepared the file.
    std::atomic<bool> prepared_{false};
    // The second connection could not open: its reads run on the worker.
    bool readerUnavailable_ = false;
    AsyncLock lock_;
    bool closed_ = false;
    // The DbUnusable that the start-up check found, if it found one.
    std::exception_ptr unusable_;
    bool storageFailing_ = false;
    QHash<QString, quint64> writeCounts_;
    std::optional<QString> requestedFile_;
    std::function<DateTime()> deviceClock_;

    GymsTable gyms_{this};
    UsersTable users_{this};
    PlansTable plans_{this};
    PlanPriceHistoryTable planPriceHistory_{this};
    MembersTable members_{this};
    SubscriptionsTable subscriptions_{this};
    SubscriptionFreezesTable subscriptionFreezes_{this};
    PaymentsTable payments_{this};
    DailyEntriesTable dailyEntries_{this};
    CheckinsTable checkins_{this};
    ExpensesTable expenses_{this};
    CardTemplatesTable cardTemplates_{this};
    PhotoUploadsTable photoUploads_{this};
    UserNotificationsTable userNotifications_{this};
    PendingOpsTable pendingOps_{this};
    SyncStateTable syncState_{this};

    friend class DbExecutor;
    friend class WatchSubscription;
};

// ---- templates ----
#ifndef Q_MOC_RUN

template <typename R>
QCoro::Task<R> DbExecutor::run(std::function<R(Connection&)> job, QSet<QString> writes)
{
    if constexpr (std::is_void_v<R>) {
        std::function<void(Connection&)> erased = std::move(job);
        co_await db_->runErased(std::move(erased), tx_, std::move(writes));
    } else {
        std::optional<R> out;
        std::function<void(Connection&)> erased = [&out, job = std::move(job)](Connection& c) { out.emplace(job(c)); };
        co_await db_->runErased(std::move(erased), tx_, std::move(writes));
        co_return std::move(*out);
    }
}

namespace detail {
// (Braced lists inside co_await expressions trip GCC 12, hence these small helpers.)
QSet<QString> tableSet(const QString& table);
QList<ResultRow> runQuery(Connection& c, const BatchStatement& s);
int runStatement(Connection& c, const BatchStatement& s);
qint64 runInsert(Connection& c, const BatchStatement& s);
void rollbackIfActive(Connection& c);
}  // namespace detail

template <typename R>
QCoro::Task<R> DbExecutor::onWorker(std::function<R(DbWork&)> work)
{
    auto written = std::make_shared<QSet<QString>>();
    const AppDatabase* database = db_;
    [[maybe_unused]] std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> out;
    std::function<void(Connection&)> job = [&out, &work, written, database](Connection& c) {
        DbWork w(c, *database);
        try {
            if constexpr (std::is_void_v<R>) {
                work(w);
            } else {
                out.emplace(work(w));
            }
        } catch (...) {
            *written = std::move(w.written_);  // what was written before the failure stands
            throw;
        }
        *written = std::move(w.written_);
    };
    std::exception_ptr error;
    try {
        co_await db_->runErased(std::move(job), tx_, QSet<QString>());
    } catch (...) {
        error = std::current_exception();
    }
    db_->recordWrites(tx_, *written);
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<R>) {
        R result = std::move(*out);
        co_return result;
    }
}

template <typename Row>
QList<Row> DbWork::selectRows(const QString& sql, const QList<SqlValue>& args, const std::optional<QString>& prefix)
{
    QList<Row> rows;
    ColumnPositions at;
    forEachRow(sql, args, [&](const RowReader& r) {
        if (at.empty()) {
            at = Row::positionsIn(r, prefix);
        }
        rows.append(Row::readRow(r, at));
    });
    return rows;
}

template <typename T>
QList<typename T::Row> DbWork::select(const T& table, const Query& q)
{
    const BatchStatement s = sql::select(table, q);
    return selectRows<typename T::Row>(s.sql, s.args);
}

template <typename T>
qint64 DbWork::insert(const T& table, const typename T::Companion& values)
{
    const ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, true);
    return runInsert(sql::insert(table, map), table.sqlName());
}

template <typename F>
auto DbWork::transaction(F&& body) -> std::invoke_result_t<F&>
{
    if (inTransaction()) {
        return body();
    }
    const QSet<QString> before = written_;
    begin();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            body();
            commit();
        } else {
            auto result = body();
            commit();
            return result;
        }
    } catch (...) {
        rollback();
        written_ = before;  // rolled back: nothing to report
        throw;
    }
}

template <typename T>
QCoro::Task<QList<typename T::Row>> DbExecutor::select(const T& table, Query q)
{
    const BatchStatement s = sql::select(table, q);
    std::function<QList<typename T::Row>(Connection&)> job = [s](Connection& c) {
        QList<typename T::Row> rows;
        const QList<ResultRow> raw = detail::runQuery(c, s);
        rows.reserve(raw.size());
        for (const ResultRow& r : raw) {
            rows.append(T::Row::readRow(r));
        }
        return rows;
    };
    QSet<QString> writes;
    co_return co_await run<QList<typename T::Row>>(std::move(job), std::move(writes));
}

template <typename T>
QCoro::Task<std::optional<typename T::Row>> DbExecutor::selectSingle(const T& table, Query q)
{
    const QList<typename T::Row> rows = co_await select(table, std::move(q));
    if (rows.size() > 1) {
        throw DbError(DbError::Kind::State, QString::fromLatin1("Expected one row or none, got %1").arg(rows.size()));
    }
    if (rows.isEmpty()) {
        co_return std::nullopt;
    }
    co_return rows.first();
}

template <typename T>
QCoro::Task<qint64> DbExecutor::insert(const T& table, typename T::Companion values)
{
    const ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, true);
    const BatchStatement s = sql::insert(table, map);
    std::function<qint64(Connection&)> job = [s](Connection& c) { return detail::runInsert(c, s); };
    QSet<QString> writes = detail::tableSet(table.sqlName());
    co_return co_await run<qint64>(std::move(job), std::move(writes));
}

template <typename T>
QCoro::Task<void> DbExecutor::insertOrUpdate(const T& table, typename T::Companion values)
{
    const ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, true);
    const BatchStatement s = sql::insertOrUpdate(table, map);
    std::function<int(Connection&)> job = [s](Connection& c) { return detail::runStatement(c, s); };
    QSet<QString> writes = detail::tableSet(table.sqlName());
    co_await run<int>(std::move(job), std::move(writes));
}

template <typename T>
QCoro::Task<int> DbExecutor::update(const T& table, typename T::Companion values, QString where, QList<SqlValue> args)
{
    const ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, false);
    if (map.isEmpty()) {
        co_return 0;
    }
    const BatchStatement s = sql::update(table, map, where, std::move(args));
    std::function<int(Connection&)> job = [s](Connection& c) { return detail::runStatement(c, s); };
    QSet<QString> writes = detail::tableSet(table.sqlName());
    co_return co_await run<int>(std::move(job), std::move(writes));
}

template <typename T>
QCoro::Task<int> DbExecutor::deleteWhere(const T& table, QString where, QList<SqlValue> args)
{
    const BatchStatement s = sql::deleteWhere(table, where, std::move(args));
    std::function<int(Connection&)> job = [s](Connection& c) { return detail::runStatement(c, s); };
    QSet<QString> writes = detail::tableSet(table.sqlName());
    co_return co_await run<int>(std::move(job), std::move(writes));
}

template <typename F>
auto DbExecutor::transaction(F body) -> std::invoke_result_t<F&, DbExecutor&>
{
    using R = typename std::invoke_result_t<F&, DbExecutor&>::value_type;
    if (tx_) {
        if constexpr (std::is_void_v<R>) {
            co_await body(*this);
            co_return;
        } else {
            co_return co_await body(*this);
        }
    }
    co_await db_->acquireConnection();
    auto state = std::make_shared<TxState>();
    DbExecutor tx(db_, state);
    std::exception_ptr error;
    bool begun = false;
    [[maybe_unused]] std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    try {
        co_await tx.customUpdate(QString::fromLatin1("BEGIN"), QList<SqlValue>(), QSet<QString>());
        begun = true;
        if constexpr (std::is_void_v<R>) {
            co_await body(tx);
        } else {
            result = co_await body(tx);
        }
        co_await tx.customUpdate(QString::fromLatin1("COMMIT"), QList<SqlValue>(), QSet<QString>());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (begun) {
            try {
                std::function<void(Connection&)> rollback = [](Connection& c) { detail::rollbackIfActive(c); };
                co_await tx.run<void>(std::move(rollback), QSet<QString>());
            } catch (...) {
            }
        }
        db_->releaseConnection();
        std::rethrow_exception(error);
    }
    db_->releaseConnection();
    db_->notifyWrites(state->written);
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*result);
    }
}

template <typename T>
WatchSubscription* Watch<T>::listen(QObject* context, std::function<void(const T&)> onValue,
                                    std::function<void(const std::exception_ptr&)> onError) const
{
    Mapper map = map_;
    auto deliver = [map, onValue, onError](const QList<ResultRow>& rows) {
        std::optional<T> value;
        try {
            value.emplace(map(rows));
        } catch (...) {
            if (onError) {
                onError(std::current_exception());
            }
            return;
        }
        onValue(*value);
    };
    return new WatchSubscription(db_, sql_, args_, tables_, std::move(deliver), std::move(onError), context);
}

template <typename T>
Watch<QList<typename T::Row>> AppDatabase::watchRows(const T& table, Query q)
{
    const BatchStatement s = sql::select(table, q);
    return Watch<QList<typename T::Row>>(this, s.sql, s.args, {table.sqlName()}, [](const QList<ResultRow>& raw) {
        QList<typename T::Row> rows;
        rows.reserve(raw.size());
        for (const ResultRow& r : raw) {
            rows.append(T::Row::readRow(r));
        }
        return rows;
    });
}

template <typename T>
Watch<std::optional<typename T::Row>> AppDatabase::watchSingle(const T& table, Query q)
{
    const BatchStatement s = sql::select(table, q);
    return Watch<std::optional<typename T::Row>>(
        this, s.sql, s.args, {table.sqlName()}, [](const QList<ResultRow>& raw) -> std::optional<typename T::Row> {
            if (raw.size() > 1) {
                throw DbError(DbError::Kind::State,
                              QString::fromLatin1("Expected one row or none, got %1").arg(raw.size()));
            }
            if (raw.isEmpty()) {
                return std::nullopt;
            }
            return T::Row::readRow(raw.first());
        });
}

template <typename T>
void Batch::insert(const T& table, const typename T::Companion& values)
{
    ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, true);
    appendWrite(false, table, std::move(map));
}

template <typename T>
void Batch::insertOrUpdate(const T& table, const typename T::Companion& values)
{
    ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, true);
    appendWrite(true, table, std::move(map));
}

template <typename T>
void Batch::update(const T& table, const typename T::Companion& values, const QString& where, QList<SqlValue> args)
{
    const ColumnMap map = values.columnMap();
    table.checkIntegrity(values, map, false);
    if (map.isEmpty()) {
        return;
    }
    statements_.append(sql::update(table, map, where, std::move(args)));
    tables_.insert(table.sqlName());
}

template <typename T>
void Batch::deleteWhere(const T& table, const QString& where, QList<SqlValue> args)
{
    statements_.append(sql::deleteWhere(table, where, std::move(args)));
    tables_.insert(table.sqlName());
}

#endif  // Q_MOC_RUN

}  // namespace korvane::db
