/*
 * Writes expenses to the local database and records each write as an outbox operation in the same
 * transaction, so that neither is stored without the other. Creating and updating bring the note
 * and the instants into one form first, and the same values then go into both the row and the
 * payload. Small free functions settle the note, the currency and the spent instant, and the
 * provider ties the repository to the shared device clock.
 */
#include "app/accounts/data/expenses_repository.h"

#include "app/accounts/data/report_period.h"

#include <qcoro/qcorotimer.h>
#include <QUuid>

#include <chrono>

namespace korvane::accounts {

using db::DateTime;
using db::SqlValue;

namespace {

// The id is made on the device, so a new expense has its final id before any sync.
QString newExpenseId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QList<SqlValue> expenseIdArg(const QString& id)
{
    QList<SqlValue> args;
    args.append(SqlValue(id));
    return args;
}

}  // namespace

std::optional<QString> expenseNote(const QString& note)
{
    const QString trimmed = note.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString expenseCurrency(const std::optional<QString>& rowCurrency, const QString& gymCurrency)
{
    return rowCurrency && !rowCurrency->isEmpty() ? *rowCurrency : gymCurrency;
}

// The order of the checks matters. The edited row's own instant comes first, so an edit that
// leaves the day alone keeps the time of day and updateExpense sees no change in it. Noon is the
// fallback for other days: 10 May in a UTC+5 zone becomes 10 May 07:00 UTC.
DateTime expenseSpentAt(const std::optional<db::ExpenseRow>& edited, const QDate& day, const DateTime& now,
                        const QTimeZone& zone)
{
    if (edited && edited->spentAt.toQDateTime().toTimeZone(zone).date() == day) return edited->spentAt.toUtc();
    if (now.toQDateTime().toTimeZone(zone).date() == day) return now.toUtc();
    return DateTime::fromQDateTime(QDateTime(day, QTime(12, 0), zone).toUTC());
}

ExpensesRepository::ExpensesRepository(db::AppDatabase& database, ExpenseClock clock)
    : db_(&database), clock_(std::move(clock))
{
}

DateTime ExpensesRepository::now() const
{
    // An empty std::function tests false, which selects the database type's own clock.
    return (clock_ ? clock_() : DateTime::nowUtc()).toUtc();
}

// The arguments are taken by value so that they live in the coroutine's frame across each
// co_await; references could dangle once the caller moves on.
QCoro::Task<QString> ExpensesRepository::createExpense(qint64 amount, ExpenseCategory category, QString currency,
                                                       QString note, qint64 performedBy, DateTime spentAt)
{
    const auto keep = frame::keepAlive(this);
    const QString id = newExpenseId();
    const DateTime at = now();
    const std::optional<QString> trimmed = expenseNote(note);
    const DateTime spent = spentAt.toUtc();

    db::ExpensesCompanion row = db::ExpensesCompanion::insert(id, amount, category, spent, performedBy);
    row.createdAt = std::optional<DateTime>(at);
    row.updatedAt = std::optional<DateTime>(at);
    row.currency = std::optional<QString>(currency);
    row.note = trimmed;

    sync::OutboxPayload payload;
    payload.add(QStringLiteral("id"), id);
    payload.add(QStringLiteral("amount"), amount);
    payload.add(QStringLiteral("currency"), currency);
    payload.add(QStringLiteral("category"), db::enumName(category));
    // A note of spaces alone is stored as none but sent as an empty text, so the key is present in
    // each create payload.
    payload.add(QStringLiteral("note"), trimmed.value_or(QString()));
    payload.add(QStringLiteral("spent_at"), sync::instantText(spent));

    // The lambda is a coroutine that captures by reference, and its captures live in the lambda
    // object itself. Keeping it in a named local and awaiting the transaction here keeps both it
    // and the captured values alive until the work ends.
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(tx.database().expenses(), row);
        co_await sync::appendOutboxOp(tx, payload, performedBy, op::expenseCreate);
    };
    co_await db_->transaction(body);
    co_return id;
}

QCoro::Task<void> ExpensesRepository::updateExpense(QString id, qint64 amount, ExpenseCategory category, QString note,
                                                    qint64 performedBy, DateTime spentAt)
{
    const auto keep = frame::keepAlive(this);
    const DateTime at = now();
    const std::optional<QString> trimmed = expenseNote(note);
    const DateTime spent = spentAt.toUtc();

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        // The row is read inside the transaction, so the comparison is made against the same state
        // that the update then overwrites.
        const QList<db::ResultRow> found =
            co_await tx.customSelect(QStringLiteral("SELECT * FROM expenses WHERE id = ?"), expenseIdArg(id));
        // Throwing here leaves the body before any write or outbox operation.
        if (found.size() != 1) {
            throw db::DbError(db::DbError::Kind::State, QStringLiteral("No expense with this id"), id);
        }
        const db::ExpenseRow stored = db::ExpenseRow::readRow(found.first());

        // "id" first, then each changed key in the order checked.
        sync::OutboxPayload changes;
        changes.add(QStringLiteral("id"), id);
        if (amount != stored.amount) changes.add(QStringLiteral("amount"), amount);
        if (category != stored.category) changes.add(QStringLiteral("category"), db::enumName(category));
        // None and an empty text count as the same note, so going from one to the other is not a
        // change.
        if (stored.note.value_or(QString()) != trimmed.value_or(QString())) {
            changes.add(QStringLiteral("note"), trimmed.value_or(QString()));
        }
        if (stored.spentAt.micros() != spent.micros())
            changes.add(QStringLiteral("spent_at"), sync::instantText(spent));
        // The id is added unconditionally, so a size of 1 means that no field differs. A change of
        // amount alone gives 2 and goes on. Returning here also leaves updatedAt and syncedAt as
        // they were.
        if (changes.size() == 1) co_return;

        db::ExpensesCompanion row;
        row.amount = amount;
        row.category = category;
        row.note = trimmed;
        row.spentAt = spent;
        row.updatedAt = std::optional<DateTime>(at);
        // The sync time is set to none, so the edited row does not keep one from before this
        // change.
        row.syncedAt = std::optional<DateTime>();
        co_await tx.update(tx.database().expenses(), row, QStringLiteral("id = ?"), expenseIdArg(id));
        co_await sync::appendOutboxOp(tx, changes, performedBy, op::expenseUpdate);
    };
    co_await db_->transaction(body);
}

QCoro::Task<void> ExpensesRepository::deleteExpense(QString id, qint64 performedBy)
{
    const auto keep = frame::keepAlive(this);
    sync::OutboxPayload payload;
    payload.add(QStringLiteral("id"), id);
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.deleteWhere(tx.database().expenses(), QStringLiteral("id = ?"), expenseIdArg(id));
        // The operation is appended without looking at how many rows were deleted, so a second
        // delete of the same id queues a second operation.
        co_await sync::appendOutboxOp(tx, payload, performedBy, op::expenseDelete);
    };
    co_await db_->transaction(body);
}

const frame::Provider<ExpensesRepositoryHolder> expensesRepositoryProvider{
    QStringLiteral("expensesRepositoryProvider"), [](frame::ProviderContainer& c) {
        // The clock function is copied into the lambda, because the repository keeps calling it
        // after this factory has returned.
        const DeviceClock device = c.read(deviceClockProvider);
        auto clock = [device] { return DateTime::fromQDateTime(device().toUTC()); };
        // The repository must be owned by a shared_ptr, since enable_shared_from_this can hand out
        // further owners only then.
        return std::make_unique<ExpensesRepositoryHolder>(
            ExpensesRepositoryHolder{std::make_shared<ExpensesRepository>(c.read(frame::appDatabaseProvider), clock)});
    }};

QCoro::Task<void> refreshExpenses(frame::ProviderContainer& c)
{
    const frame::SyncCallback syncNow = c.read(frame::syncNowProvider);
    // The callback may be empty; then only the wait below remains. The wait has a fixed length and
    // does not depend on how the sync goes.
    if (syncNow) syncNow();
    co_await QCoro::sleepFor(std::chrono::milliseconds(400));
}

}  // namespace korvane::accounts
