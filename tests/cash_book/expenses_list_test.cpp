// The expenses of a period as the list reads them from the local table: the window of
// the period's days in the gym's zone (ahead of and behind the PC's), the order, the
// category filter, re-runs on writes and on the period, and the totals per currency.
#include "app/accounts/data/expenses_list.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <ctime>
#include <ostream>

#include "support/qstring_print.h"

using namespace korvane;
using namespace korvane::accounts;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// h and m are wall-clock time in the given zone, not on the PC: midnight in Honolulu is 10:00 UTC
// of the same day, midnight in Kiritimati 10:00 UTC of the day before.
QDateTime at(const QDate& day, int h, int m, const QTimeZone& zone)
{
    return QDateTime(day, QTime(h, m), zone);
}

// The PC's clock runs in Berlin; the gyms sit far on either side of it.
class ExpenseWindowTest : public ::testing::Test {
protected:
    // tzset makes the C library read the changed TZ. The file name takes a new number on each call
    // because dir lives for the whole test, so a second SetUp within one test opens a new database
    // instead of the previous one.
    void SetUp() override
    {
        saved_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk-%1.sqlite").arg(++runs)));
    }
    void TearDown() override
    {
        await(database->close());
        qputenv("TZ", saved_);
        tzset();
    }

    // Spent and created are set separately, so a test can fix the order by either. With keepOffset
    // the spent time is stored with its own offset from UTC instead of being converted; both forms
    // name the same instant. Milliseconds times 1000 give the microseconds that call takes.
    void add(const char* id, const QDateTime& spent, const QDateTime& created, db::ExpenseCategory category,
             std::optional<QString> currency = QStringLiteral("SYP"), qint64 amount = 1000, bool keepOffset = false)
    {
        db::ExpensesCompanion row = db::ExpensesCompanion::insert(
            QString::fromLatin1(id), amount, category,
            keepOffset ? db::DateTime::fromMicrosWithOffset(spent.toMSecsSinceEpoch() * 1000, spent.offsetFromUtc())
                       : db::DateTime::fromQDateTime(spent.toUTC()),
            1);
        row.createdAt = db::DateTime::fromQDateTime(created.toUTC());
        row.updatedAt = db::DateTime::fromQDateTime(created.toUTC());
        row.currency = currency;
        await(database->insert(database->expenses(), row));
    }

    QStringList ids(const ExpenseWindow& window, std::optional<db::ExpenseCategory> category = std::nullopt)
    {
        // An empty optional means no result yet, an empty list a result without rows. Waiting on a
        // plain list couldn't tell the two apart.
        std::optional<QList<db::ExpenseRow>> got;
        QObject context;
        expensesListQuery(*database, window, category).listen(&context, [&](const QList<db::ExpenseRow>& rows) {
            got = rows;
        });
        // EXPECT, because ASSERT can't be used in a function that returns a value. After a timeout
        // value_or carries on with an empty list instead of reading an unset optional.
        EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
        QStringList out;
        for (const db::ExpenseRow& r : got.value_or(QList<db::ExpenseRow>{})) out << r.id;
        return out;
    }

    QByteArray saved_;
    QTemporaryDir dir;
    int runs = 0;
    std::unique_ptr<db::AppDatabase> database;
};

// The window holds its start and leaves out its end. Rows at the first midnight and one second
// before it test the lower border, rows late on the last day and at the next midnight the upper
// one.
TEST_F(ExpenseWindowTest, APeriodRunsFromMidnightOfItsFirstDayToMidnightAfterItsLast)
{
    struct Case {
        const char* zone;
        QDate first;
        QDate last;
    };
    // Kiritimati is 13 hours ahead of Berlin in March, Honolulu 11 behind; Damascus is
    // close; a single day and a month that ends on the 31st.
    const Case cases[] = {
        {"Pacific/Kiritimati", QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {"Pacific/Honolulu", QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {"Asia/Damascus", QDate(2026, 3, 14), QDate(2026, 3, 14)},
        {"Pacific/Honolulu", QDate(2025, 12, 31), QDate(2025, 12, 31)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zone);
        // The framework has already run SetUp, so each case first takes that state down: the same
        // six ids are inserted again and need an empty table. SetUp without TearDown would also
        // save Europe/Berlin as the TZ to restore.
        TearDown();
        SetUp();
        const QTimeZone zone(k.zone);
        ASSERT_TRUE(zone.isValid());
        // The rows share one creation time, so the expected order has to come from the spent time.
        const QDateTime created = at(k.first, 8, 0, zone);
        add("first-midnight", at(k.first, 0, 0, zone), created, db::ExpenseCategory::rent);
        add("last-2330", at(k.last, 23, 30, zone), created, db::ExpenseCategory::rent);
        // One minute after the row above, so this one has a definite place ahead of it if the
        // stored offset is taken into account.
        add("last-2330-stored-with-offset", at(k.last, 23, 31, zone), created, db::ExpenseCategory::rent,
            QStringLiteral("SYP"), 1000, true);
        add("next-midnight", at(k.last.addDays(1), 0, 0, zone), created, db::ExpenseCategory::rent);
        add("before-first", at(k.first, 0, 0, zone).addSecs(-1), created, db::ExpenseCategory::rent);
        add("next-midnight-stored-with-offset", at(k.last.addDays(1), 0, 0, zone), created, db::ExpenseCategory::rent,
            QStringLiteral("SYP"), 1000, true);

        const ExpenseWindow w = expenseWindow(k.first, k.last, zone);
        EXPECT_EQ(w.start, at(k.first, 0, 0, zone));
        EXPECT_EQ(w.end, at(k.last.addDays(1), 0, 0, zone));
        // QDateTime's == compares instants, so the two checks above would pass in another zone as
        // well; this one requires the start to be held in UTC.
        EXPECT_EQ(w.start.timeSpec(), Qt::UTC);
        EXPECT_EQ(ids(w), (QStringList{"last-2330-stored-with-offset", "last-2330", "first-midnight"}));
    }
}

// Three rows share noon and differ in creation time alone, which decides their order.
// "later-spent" was created first, at 8:00, but spent at 13:00, and must lead the list: the spent
// time outranks the creation time.
TEST_F(ExpenseWindowTest, EqualSpentAtListsTheNewestCreatedFirstAndTheFilterKeepsOneCategory)
{
    const QTimeZone zone("Asia/Damascus");
    const QDate day(2026, 3, 14);
    const QDateTime noon = at(day, 12, 0, zone);
    add("older", noon, at(day, 9, 0, zone), db::ExpenseCategory::rent);
    add("newer", noon, at(day, 10, 0, zone), db::ExpenseCategory::salaries);
    add("newest", noon, at(day, 11, 0, zone), db::ExpenseCategory::rent);
    add("later-spent", at(day, 13, 0, zone), at(day, 8, 0, zone), db::ExpenseCategory::other);
    const ExpenseWindow w = expenseWindow(day, day, zone);
    EXPECT_EQ(ids(w), (QStringList{"later-spent", "newest", "newer", "older"}));
    EXPECT_EQ(ids(w, db::ExpenseCategory::rent), (QStringList{"newest", "older"}));
    EXPECT_EQ(ids(w, db::ExpenseCategory::purchases), QStringList{});
}

// SYP is 500 plus the 700 without a currency, 1200; USD is 1000 + 50 = 1050. The map sorts by
// code, EUR, SYP, USD, so the order with the gym's currency in front needs its own function.
TEST(ExpenseTotals, OneLinePerCurrencyGymCurrencyFirstThenByCode)
{
    auto row = [](qint64 amount, std::optional<QString> currency) {
        db::ExpenseRow r;
        r.amount = amount;
        r.currency = std::move(currency);
        return r;
    };
    const QList<db::ExpenseRow> rows = {row(1000, QStringLiteral("USD")), row(500, QStringLiteral("SYP")),
                                        row(700, std::nullopt), row(250, QStringLiteral("EUR")),
                                        row(50, QStringLiteral("USD"))};
    const QMap<QString, qint64> totals = periodExpenseTotals(rows, QStringLiteral("SYP"));
    EXPECT_EQ(totals, (QMap<QString, qint64>{{"SYP", 1200}, {"USD", 1050}, {"EUR", 250}}));
    EXPECT_EQ(expenseTotalsOrder(totals, QStringLiteral("SYP")), (QStringList{"SYP", "EUR", "USD"}));
    // A gym currency without expenses gets no line; a row without a currency counts in it.
    EXPECT_EQ(expenseTotalsOrder(periodExpenseTotals({row(5, QStringLiteral("USD"))}, QStringLiteral("TRY")),
                                 QStringLiteral("TRY")),
              QStringList{"USD"});
    // A row without a currency is enough to give the gym's currency a line, while no rows at all
    // give an empty map rather than a zero total.
    EXPECT_EQ(periodExpenseTotals({row(5, std::nullopt)}, QStringLiteral("TRY")), (QMap<QString, qint64>{{"TRY", 5}}));
    EXPECT_TRUE(periodExpenseTotals({}, QStringLiteral("SYP")).isEmpty());
}

}  // namespace
