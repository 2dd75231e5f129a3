#pragma once
// A fresh local database with the expenses repository over it, its clock a value the
// test sets, and readers for what the repository wrote.
#include "app/accounts/data/expenses_repository.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <ostream>

#include "support/qstring_print.h"

namespace korvane::test {

inline db::DateTime utcAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return db::DateTime::fromMsUtc(QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch());
}

class ExpensesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
        repo = std::make_shared<accounts::ExpensesRepository>(*database, [this] { return now; });
    }
    void TearDown() override
    {
        repo.reset();
        await(database->close());
    }

    // A row as a sync would have left it: synced, with a currency and a creator.
    void addExpense(const QString& id, qint64 amount, db::ExpenseCategory category, const db::DateTime& spentAt,
                    std::optional<QString> note = std::nullopt, std::optional<QString> currency = QStringLiteral("SYP"))
    {
        db::ExpensesCompanion row = db::ExpensesCompanion::insert(id, amount, category, spentAt, 3);
        row.createdAt = std::optional<db::DateTime>(utcAt(2026, 1, 2, 8));
        row.updatedAt = std::optional<db::DateTime>(utcAt(2026, 1, 2, 8));
        row.syncedAt = std::optional<db::DateTime>(utcAt(2026, 1, 2, 9));
        row.currency = currency;
        row.note = note;
        await(database->insert(database->expenses(), row));
    }
    QList<db::ExpenseRow> expenses() { return await(database->select(database->expenses())); }
    std::optional<db::ExpenseRow> expense(const QString& id)
    {
        for (const db::ExpenseRow& e : expenses()) {
            if (e.id == id) return e;
        }
        return std::nullopt;
    }
    QList<db::PendingOpRow> ops()
    {
        db::Query q;
        q.orderBy = QStringLiteral("rowid");
        return await(database->select(database->pendingOps(), q));
    }
    // Every later write fails inside its transaction.
    void refuseOutboxWrites()
    {
        await(database->customUpdate(
            QStringLiteral(
                "CREATE TRIGGER refuse_ops BEFORE INSERT ON pending_ops BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            {}, {}));
    }

    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<accounts::ExpensesRepository> repo;
    db::DateTime now = utcAt(2026, 3, 1, 9, 0);
};

}  // namespace korvane::test
