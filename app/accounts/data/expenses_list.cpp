/*
 * Turns the report period and the category filter into a live, sorted list of expense rows, and
 * adds such rows up per currency. The period's days become a window of UTC instants; SQL narrows
 * the rows roughly by text, then memory filters them exactly. A change of period, filter or gym
 * context replaces the running subscription with a new one.
 */
#include "app/accounts/data/expenses_list.h"

#include "app/accounts/data/expenses_repository.h"
#include "app/frame/frame_providers.h"

#include <algorithm>

namespace korvane::accounts {

// The end is the midnight of the next calendar day, not 24 hours later, so a day of 23 or 25 hours
// is still covered whole. With 10 May as both ends in a UTC+5 zone, the window runs from 9 May
// 19:00 to 10 May 19:00 UTC.
ExpenseWindow expenseWindow(const QDate& first, const QDate& last, const QTimeZone& zone)
{
    return {.start = QDateTime(first, QTime(0, 0), zone).toUTC(),
            .end = QDateTime(last.addDays(1), QTime(0, 0), zone).toUTC()};
}

db::Watch<QList<db::ExpenseRow>> expensesListQuery(db::AppDatabase& database, const ExpenseWindow& window,
                                                   std::optional<db::ExpenseCategory> category)
{
    // Stored instants are texts, UTC or local with their offset, so the text bounds are a
    // day wider on each side; the exact window is applied to the read instants.
    db::Query q;
    // A bare date sorts before a longer text that starts with it. For a window from 9 May 19:00 to
    // 10 May 19:00 UTC the bounds are 8 May and 12 May, so texts dated 8 to 11 May pass.
    q.where = QStringLiteral("spent_at >= ? AND spent_at < ?");
    q.args = {db::SqlValue(window.start.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))),
              db::SqlValue(window.end.date().addDays(2).toString(QStringLiteral("yyyy-MM-dd")))};
    if (category) {
        q.where += QStringLiteral(" AND category = ?");
        q.args.append(db::SqlValue(db::enumName(*category)));
    }
    const qint64 startUs = window.start.toMSecsSinceEpoch() * 1000;
    const qint64 endUs = window.end.toMSecsSinceEpoch() * 1000;
    // The bounds are captured by value because the mapping also runs on later results, when the
    // window argument may be gone.
    return database.watchRows(database.expenses(), q)
        .map<QList<db::ExpenseRow>>([startUs, endUs](const QList<db::ExpenseRow>& rows) {
            QList<db::ExpenseRow> out;
            for (const db::ExpenseRow& row : rows) {
                const qint64 at = row.spentAt.micros();
                if (at >= startUs && at < endUs) out.append(row);
            }
            // A missing creation time counts as 0. Rows equal in both times keep the order they
            // were read in, thanks to the stable sort.
            const auto createdUs = [](const db::ExpenseRow& r) { return r.createdAt ? r.createdAt->micros() : 0; };
            std::stable_sort(out.begin(), out.end(), [&](const db::ExpenseRow& a, const db::ExpenseRow& b) {
                if (a.spentAt.micros() != b.spentAt.micros()) return a.spentAt.micros() > b.spentAt.micros();
                return createdUs(a) > createdUs(b);
            });
            return out;
        });
}

const frame::Provider<ExpenseCategoryFilterNotifier> expenseCategoryFilterProvider{
    QStringLiteral("expenseCategoryFilterProvider"),
    [](frame::ProviderContainer&) { return std::make_unique<ExpenseCategoryFilterNotifier>(); }};

ExpensesListState::ExpensesListState(frame::ProviderContainer& c) : c_(&c)
{
    for (frame::Notifier* input :
         std::initializer_list<frame::Notifier*>{&c.read(reportPeriodProvider), &c.read(expenseCategoryFilterProvider),
                                                 &c.read(frame::gymContextProvider)}) {
        QObject::connect(input, &frame::Notifier::changed, this, [this] { rerun(); });
    }
    rerun();
}

void ExpensesListState::rerun()
{
    // The old subscription goes first, so rows of the former period cannot replace the loading
    // state set next. The QPointer is null on the first run, and deleting null does nothing.
    delete subscription_.data();
    setLoading();
    const ReportPeriod period = c_->read(reportPeriodProvider).state();
    const QTimeZone zone = c_->read(frame::gymContextProvider).value().location();
    subscription_ = expensesListQuery(c_->read(frame::appDatabaseProvider), expenseWindow(period.from, period.to, zone),
                                      c_->read(expenseCategoryFilterProvider).state())
                        .listen(
                            this, [this](const QList<db::ExpenseRow>& rows) { setData(rows); },
                            [this](const std::exception_ptr& error) { setError(error); });
}

const frame::Provider<ExpensesListState> expensesListProvider{
    QStringLiteral("expensesListProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<ExpensesListState>(c); }};

QMap<QString, qint64> periodExpenseTotals(const QList<db::ExpenseRow>& rows, const QString& gymCurrency)
{
    QMap<QString, qint64> totals;
    for (const db::ExpenseRow& row : rows) {
        // A new key starts at 0. With EUR as the gym's currency, rows of 500 without currency, 200
        // EUR and 300 USD give EUR 700 and USD 300.
        totals[expenseCurrency(row.currency, gymCurrency)] += row.amount;
    }
    return totals;
}

// With totals in EUR, GBP and USD and GBP as the gym's currency, the order is GBP, EUR, USD.
QStringList expenseTotalsOrder(const QMap<QString, qint64>& totals, const QString& gymCurrency)
{
    QStringList order;
    if (totals.contains(gymCurrency)) order << gymCurrency;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (it.key() != gymCurrency) order << it.key();  // the map keeps its keys by code
    }
    return order;
}

}  // namespace korvane::accounts
