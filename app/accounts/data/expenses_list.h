#pragma once
// The expenses of the Accounts period as this device holds them: the window of instants
// the period covers in the gym's zone, the category filter, the watched list and its
// totals per currency.
#include "app/accounts/data/report_period.h"
#include "app/database/app_database.h"
#include "app/database/rows.h"
#include "app/frame/provider.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace korvane::accounts {

// [start, end): 00:00 of the first day and 00:00 after the last day in the zone, in UTC.
struct ExpenseWindow {
    QDateTime start;
    QDateTime end;
    bool contains(const QDateTime& instant) const { return instant >= start && instant < end; }
    bool operator==(const ExpenseWindow&) const = default;
};
ExpenseWindow expenseWindow(const QDate& first, const QDate& last, const QTimeZone& zone);

// Rows of the window (and of the category when given), spent_at newest first, then
// created_at newest first.
db::Watch<QList<db::ExpenseRow>> expensesListQuery(db::AppDatabase& database, const ExpenseWindow& window,
                                                   std::optional<db::ExpenseCategory> category);

// None shows every category; kept while the app runs.
class ExpenseCategoryFilterNotifier : public frame::StateNotifier<std::optional<db::ExpenseCategory>> {};
extern const frame::Provider<ExpenseCategoryFilterNotifier> expenseCategoryFilterProvider;

// The list of the Accounts period and the filter; re-runs after each write to expenses
// and when the period, the filter or the gym's zone changes.
class ExpensesListState : public frame::AsyncState<QList<db::ExpenseRow>> {
public:
    explicit ExpensesListState(frame::ProviderContainer& c);
    // Runs the query again from scratch (the error panel's "Try again").
    void rerun();

private:
    frame::ProviderContainer* c_;
    QPointer<QObject> subscription_;
};
extern const frame::Provider<ExpensesListState> expensesListProvider;

// Minor units per currency code; a row without a currency (none or "") counts in the gym's.
QMap<QString, qint64> periodExpenseTotals(const QList<db::ExpenseRow>& rows, const QString& gymCurrency);
// The gym's currency first when it has a total, then the others by code.
QStringList expenseTotalsOrder(const QMap<QString, qint64>& totals, const QString& gymCurrency);

}  // namespace korvane::accounts
