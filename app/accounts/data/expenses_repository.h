#pragma once
// The gym's expenses on the device: the one writer of the expenses table, the day an
// expense is spent on, its currency, and the pull-to-refresh of their list. Every write
// is one transaction with its outbox operation; the sync poke is the caller's.
#include "app/frame/frame_providers.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#include "app/sync/core/outbox.h"
#endif

namespace korvane::accounts {

using db::ExpenseCategory;

// Every list of categories shows them in this order.
inline constexpr std::array<ExpenseCategory, 5> kExpenseCategories{ExpenseCategory::rent, ExpenseCategory::salaries,
                                                                   ExpenseCategory::maintenance,
                                                                   ExpenseCategory::purchases, ExpenseCategory::other};

namespace op {
inline const QString expenseCreate = QStringLiteral("expense.create");
inline const QString expenseUpdate = QStringLiteral("expense.update");
inline const QString expenseDelete = QStringLiteral("expense.delete");
}  // namespace op

// The trimmed note; none when nothing remains.
std::optional<QString> expenseNote(const QString& note);

// The currency an expense is read and shown in: its own, else the gym's.
QString expenseCurrency(const std::optional<QString>& rowCurrency, const QString& gymCurrency);

// The instant stored for the calendar day `day` chosen in the form: an edited
// expense's own instant when the day is still its day in `zone`; now when the day is
// today in `zone`; otherwise noon of the day in `zone`. Always UTC.
db::DateTime expenseSpentAt(const std::optional<db::ExpenseRow>& edited, const QDate& day, const db::DateTime& now,
                            const QTimeZone& zone);

using ExpenseClock = std::function<db::DateTime()>;

class ExpensesRepository : public std::enable_shared_from_this<ExpensesRepository> {
public:
    // `clock` gives the current instant (the device's clock when none is given).
    explicit ExpensesRepository(db::AppDatabase& database, ExpenseClock clock = {});

    db::AppDatabase& database() const { return *db_; }

    // The new expense's id. `note` is the note field's raw text.
    QCoro::Task<QString> createExpense(qint64 amount, ExpenseCategory category, QString currency, QString note,
                                       qint64 performedBy, db::DateTime spentAt);
    // Writes nothing when nothing changed; fails (DbError) when the row is gone. The
    // currency, the creation time and the creator never change.
    QCoro::Task<void> updateExpense(QString id, qint64 amount, ExpenseCategory category, QString note,
                                    qint64 performedBy, db::DateTime spentAt);
    // A row already gone is no error: the server still learns of the delete.
    QCoro::Task<void> deleteExpense(QString id, qint64 performedBy);

private:
    db::DateTime now() const;

    db::AppDatabase* db_;
    ExpenseClock clock_;
};

struct ExpensesRepositoryHolder {
    std::shared_ptr<ExpensesRepository> repository;
};
extern const frame::Provider<ExpensesRepositoryHolder> expensesRepositoryProvider;

// Asks for a sync now, then completes 400 ms later: the list is a watched query and
// redraws by itself when the pulled rows land.
QCoro::Task<void> refreshExpenses(frame::ProviderContainer& c);

}  // namespace korvane::accounts
