// Expense writes: each one row change with its outbox operation, the payloads as the
// server reads them, and the day an expense is spent on in the gym's zone.
#include "expenses_fixture.h"

#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

namespace korvane::test {
namespace {

using accounts::expenseSpentAt;
using db::ExpenseCategory;

// Runs the expenses repository on a real local database and reads back both things a write
// produces: the expense row and the operation queued in pending_ops. Edit and delete tests seed
// rows through addExpense, which leaves them synced with creator 3, then call the repository as
// another user. Payloads are compared as whole strings, so key order and the format of times are
// part of the check. The later tests need no database: they cover the instant chosen for a gym
// day, the refresh, and the choice of currency.
TEST_F(ExpensesFixture, CreateStoresTheRowAndSendsEveryKey)
{
    struct Case {
        const char* note;
        // A blank note differs between the two: the row stores none, while the payload still
        // carries the key with an empty string.
        std::optional<QString> stored;
        const char* sent;
    };
    const Case cases[] = {
        {"   ", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"  September rent \n", QStringLiteral("September rent"), "September rent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Only the operations are cleared, so the count below is this pass's own. Rows of earlier
        // passes may stay, since each is looked up by its new id.
        await(database->deleteWhere(database->pendingOps()));
        const db::DateTime spent = utcAt(2026, 2, 27, 12, 0);
        // The same instant is passed with a three hour offset, reading 15:00 local time. The row
        // and the payload must both come out as 12:00 UTC.
        const QString id =
            await(repo->createExpense(150000, ExpenseCategory::rent, QStringLiteral("USD"), QString::fromUtf8(c.note),
                                      7, db::DateTime::fromMicrosWithOffset(spent.micros(), 3 * 3600)));
        // A version 4 UUID in lower case without braces: the third group starts with 4 and the
        // fourth with 8, 9, a or b.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(id)
                .hasMatch())
            << id.toStdString();

        const std::optional<db::ExpenseRow> row = expense(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->amount, 150000);
        EXPECT_EQ(row->category, ExpenseCategory::rent);
        EXPECT_EQ(row->currency, QStringLiteral("USD"));
        EXPECT_EQ(row->note, c.stored);
        EXPECT_EQ(row->spentAt, spent);  // stored in UTC
        // Exact equality works because the repository takes its time from the fixture's now, not
        // from the system clock.
        EXPECT_EQ(row->createdAt, now);
        EXPECT_EQ(row->updatedAt, now);
        EXPECT_EQ(row->syncedAt, std::nullopt);
        EXPECT_EQ(row->performedBy, 7);

        const QList<db::PendingOpRow> written = ops();
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written[0].type, QStringLiteral("expense.create"));
        EXPECT_EQ(written[0].performedBy, 7);
        // The performer is not part of the payload; it travels in the operation's own column.
        EXPECT_EQ(written[0].payload, QStringLiteral(R"({"id":"%1","amount":150000,"currency":"USD","category":"rent",)"
                                                     R"("note":"%2","spent_at":"2026-02-27T12:00:00.000Z"})")
                                          .arg(id, QString::fromUtf8(c.sent)));
    }
}

TEST_F(ExpensesFixture, EditSendsOnlyTheChangedKeys)
{
    struct Case {
        const char* name;
        qint64 amount;
        ExpenseCategory category;
        const char* note;
        db::DateTime spentAt;
        const char* payload;  // none: nothing written
        std::optional<QString> storedNote;
    };
    // Each case is a difference from the seeded row: 5000, rent, "Sept", at this time. An amount
    // of 7500 with a blank note therefore sends amount and note, and leaves out category and
    // spent_at.
    const db::DateTime spent = utcAt(2026, 2, 20, 9, 15);
    const Case cases[] = {
        {"only the date", 5000, ExpenseCategory::rent, "Sept", utcAt(2026, 2, 21, 9, 0),
         R"({"id":"e1","spent_at":"2026-02-21T09:00:00.000Z"})", QStringLiteral("Sept")},
        {"only the category", 5000, ExpenseCategory::salaries, "Sept", spent, R"({"id":"e1","category":"salaries"})",
         QStringLiteral("Sept")},
        {"amount and a cleared note", 7500, ExpenseCategory::rent, "  ", spent,
         R"({"id":"e1","amount":7500,"note":""})", std::nullopt},
        {"every key", 1, ExpenseCategory::other, " New ", utcAt(2026, 2, 1, 0, 0),
         R"({"id":"e1","amount":1,"category":"other","note":"New","spent_at":"2026-02-01T00:00:00.000Z"})",
         QStringLiteral("New")},
        {"nothing, the note only re-trimmed", 5000, ExpenseCategory::rent, " Sept  ", spent, nullptr,
         QStringLiteral("Sept")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that e1 can be seeded afresh and the operation count starts
        // at zero.
        await(database->deleteWhere(database->expenses()));
        await(database->deleteWhere(database->pendingOps()));
        addExpense(QStringLiteral("e1"), 5000, ExpenseCategory::rent, spent, QStringLiteral("Sept"),
                   QStringLiteral("EUR"));
        const db::ExpenseRow before = *expense(QStringLiteral("e1"));

        await(repo->updateExpense(QStringLiteral("e1"), c.amount, c.category, QString::fromUtf8(c.note), 9, c.spentAt));

        const db::ExpenseRow after = *expense(QStringLiteral("e1"));
        const QList<db::PendingOpRow> written = ops();
        // " Sept  " trims to the stored "Sept", so nothing has changed. Comparing whole rows shows
        // that such an edit leaves updatedAt and syncedAt alone too.
        if (!c.payload) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(written.isEmpty());
            continue;
        }
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written[0].type, QStringLiteral("expense.update"));
        EXPECT_EQ(written[0].performedBy, 9);
        EXPECT_EQ(written[0].payload, QString::fromUtf8(c.payload));
        EXPECT_EQ(after.amount, c.amount);
        EXPECT_EQ(after.category, c.category);
        EXPECT_EQ(after.note, c.storedNote);
        EXPECT_EQ(after.spentAt.micros(), c.spentAt.micros());
        EXPECT_EQ(after.updatedAt, now);
        // The seeded row had a sync time of 2 January; a real edit clears it, so the row counts as
        // unsynced again.
        EXPECT_EQ(after.syncedAt, std::nullopt);
        // Never touched by an edit, and never sent.
        EXPECT_EQ(after.currency, QStringLiteral("EUR"));
        EXPECT_EQ(after.createdAt, before.createdAt);
        // The row keeps its creator, 3; the editor, 9, is recorded only on the operation.
        EXPECT_EQ(after.performedBy, 3);
        EXPECT_FALSE(written[0].payload.contains(QStringLiteral("currency")));
    }
}

TEST_F(ExpensesFixture, AnAbsentNoteCountsAsEmptyAndAGoneRowFailsTheEdit)
{
    addExpense(QStringLiteral("e1"), 5000, ExpenseCategory::rent, utcAt(2026, 2, 20), std::nullopt, std::nullopt);
    // The stored note is absent and the new one trims to nothing. The two count as equal, so no
    // operation is written.
    await(repo->updateExpense(QStringLiteral("e1"), 5000, ExpenseCategory::rent, QStringLiteral(" "), 9,
                              utcAt(2026, 2, 20)));
    EXPECT_TRUE(ops().isEmpty());
    // Changing the amount makes this a real edit, which shows that saving does not fill in a
    // missing currency.
    await(repo->updateExpense(QStringLiteral("e1"), 6000, ExpenseCategory::rent, QString(), 9, utcAt(2026, 2, 20)));
    EXPECT_EQ(expense(QStringLiteral("e1"))->currency, std::nullopt);  // a row without one keeps none

    // Removes the operation of the 6000 edit, so the check after the failed edit sees only what
    // that edit wrote.
    await(database->deleteWhere(database->pendingOps()));
    EXPECT_ANY_THROW(await(
        repo->updateExpense(QStringLiteral("gone"), 1, ExpenseCategory::other, QString(), 9, utcAt(2026, 2, 20))));
    EXPECT_TRUE(ops().isEmpty());
    // The failed edit must not create the missing row either.
    EXPECT_EQ(expenses().size(), 1);
}

TEST_F(ExpensesFixture, DeleteAppendsItsOperationEvenForAGoneRow)
{
    addExpense(QStringLiteral("e1"), 5000, ExpenseCategory::rent, utcAt(2026, 2, 20));
    addExpense(QStringLiteral("e2"), 6000, ExpenseCategory::other, utcAt(2026, 2, 21));
    await(repo->deleteExpense(QStringLiteral("e1"), 4));
    // No row is left to remove, yet the operation is still queued: writing it does not depend on
    // the row being there.
    await(repo->deleteExpense(QStringLiteral("e1"), 5));  // already gone
    ASSERT_EQ(expenses().size(), 1);
    EXPECT_EQ(expenses()[0].id, QStringLiteral("e2"));
    const QList<db::PendingOpRow> written = ops();
    ASSERT_EQ(written.size(), 2);
    // The payload holds nothing but the id, so both deletes send the same text.
    for (const db::PendingOpRow& op : written) {
        EXPECT_EQ(op.type, QStringLiteral("expense.delete"));
        EXPECT_EQ(op.payload, QStringLiteral(R"({"id":"e1"})"));
    }
    // ops() reads in rowid order, so index 1 is the second delete, made by user 5.
    EXPECT_EQ(written[1].performedBy, 5);
}

// A failed operation write takes the row change with it, for each of the three writes.
TEST_F(ExpensesFixture, AFailedWriteLeavesNothingBehind)
{
    addExpense(QStringLiteral("e1"), 5000, ExpenseCategory::rent, utcAt(2026, 2, 20));
    const db::ExpenseRow before = *expense(QStringLiteral("e1"));
    // Installed after seeding. From here each repository write that reaches its insert into
    // pending_ops is aborted.
    refuseOutboxWrites();
    EXPECT_ANY_THROW(await(repo->createExpense(100, ExpenseCategory::other, QStringLiteral("SYP"), QString(), 7, now)));
    // The new values must differ from the stored ones: an edit that changes nothing writes no
    // operation, so it would not meet the trigger and would not throw.
    EXPECT_ANY_THROW(await(repo->updateExpense(QStringLiteral("e1"), 100, ExpenseCategory::other, QString(), 7, now)));
    EXPECT_ANY_THROW(await(repo->deleteExpense(QStringLiteral("e1"), 7)));
    // One row means that the create was rolled back and that the delete did not take e1 away.
    ASSERT_EQ(expenses().size(), 1);
    EXPECT_EQ(expenses()[0], before);
    EXPECT_TRUE(ops().isEmpty());
}

// The PC's own zone plays no part: the gym's zone lies ahead of it and behind it.
TEST(ExpenseSpentAt, FollowsTheGymsDay)
{
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end for the tests that follow.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();

    // This instant is 23:30 on 10 March in Berlin, 07:30 on 11 March in Tokyo and 15:30 on 10
    // March in Los Angeles, so using the wrong zone can give the wrong day.
    const db::DateTime now = utcAt(2026, 3, 10, 22, 30);
    const auto editedAt = [](const db::DateTime& spent) {
        db::ExpenseRow row;
        row.id = QStringLiteral("e1");
        row.spentAt = spent;
        return std::optional<db::ExpenseRow>(row);
    };
    struct Case {
        const char* name;
        const char* zone;
        // None stands for a new expense; otherwise this is the row being edited, of which only the
        // id and spentAt are filled in.
        std::optional<db::ExpenseRow> edited;
        // The calendar day picked in the form, read in the gym's zone.
        QDate day;
        db::DateTime want;
    };
    // The cases follow one order of choice. An edited row already on the picked day keeps its
    // instant: 16:00 UTC on 10 March is 01:00 on the 11th in Tokyo. Otherwise, if the day is today
    // in the gym's zone, the result is now. Other days give noon there: 03:00 UTC for Tokyo, and
    // for Los Angeles 20:00 UTC on 1 March but 19:00 on 9 March, after the clocks changed.
    const Case cases[] = {
        // Tokyo, UTC+9: it is already 11 March there.
        {"ahead: same day keeps the instant",
         "Asia/Tokyo",
         editedAt(utcAt(2026, 3, 10, 16, 0)),
         {2026, 3, 11},
         utcAt(2026, 3, 10, 16, 0)},
        {"ahead: a new one today is now", "Asia/Tokyo", std::nullopt, {2026, 3, 11}, now},
        {"ahead: the PC's today is another day there",
         "Asia/Tokyo",
         std::nullopt,
         {2026, 3, 10},
         utcAt(2026, 3, 10, 3, 0)},
        {"ahead: moved to today is now", "Asia/Tokyo", editedAt(utcAt(2026, 3, 9, 10, 0)), {2026, 3, 11}, now},
        // Los Angeles, UTC-7 in March after the clocks changed: still 10 March there.
        {"behind: same day keeps the instant",
         "America/Los_Angeles",
         editedAt(utcAt(2026, 3, 11, 2, 0)),
         {2026, 3, 10},
         utcAt(2026, 3, 11, 2, 0)},
        {"behind: today is now", "America/Los_Angeles", std::nullopt, {2026, 3, 10}, now},
        {"behind: moved from yesterday to today is now",
         "America/Los_Angeles",
         editedAt(utcAt(2026, 3, 10, 5, 0)),
         {2026, 3, 10},
         now},
        {"behind: another day is noon there",
         "America/Los_Angeles",
         editedAt(utcAt(2026, 3, 10, 5, 0)),
         {2026, 3, 1},
         utcAt(2026, 3, 1, 20, 0)},
        {"behind: after the clock change", "America/Los_Angeles", std::nullopt, {2026, 3, 9}, utcAt(2026, 3, 9, 19, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const db::DateTime got = expenseSpentAt(c.edited, c.day, now, QTimeZone(QByteArray(c.zone)));
        EXPECT_TRUE(got.isUtc());
        EXPECT_EQ(got.micros(), c.want.micros()) << got.toSqlText().toStdString();
    }

    // qgetenv returns a null array when the variable is unset, as opposed to set but empty, so
    // each state is restored as it was.
    if (savedTz.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedTz);
    }
    // The C library has to read TZ again, or it would go on using Berlin.
    tzset();
}

// Pull-to-refresh asks for a sync at once and completes after its pause.
TEST(RefreshExpenses, AsksForASyncFirst)
{
    auto asked = std::make_shared<int>(0);
    frame::ProviderContainer c(std::vector<frame::ProviderOverride>{
        frame::overrideWithValue(frame::syncNowProvider, frame::SyncCallback([asked] { ++*asked; }))});
    // The task runs up to its first suspension as soon as it is called. A count of 1 before the
    // await therefore proves that the sync is asked for ahead of the pause.
    QCoro::Task<void> refresh = accounts::refreshExpenses(c);
    EXPECT_EQ(*asked, 1);
    await(std::move(refresh));
    // Still 1: finishing the refresh does not ask a second time.
    EXPECT_EQ(*asked, 1);
    c.dispose();
}

TEST(ExpenseCurrency, TheRowsOwnElseTheGyms)
{
    EXPECT_EQ(accounts::expenseCurrency(QStringLiteral("USD"), QStringLiteral("SYP")), QStringLiteral("USD"));
    EXPECT_EQ(accounts::expenseCurrency(std::nullopt, QStringLiteral("SYP")), QStringLiteral("SYP"));
    // A currency that is present but empty is treated like a missing one and falls back to the
    // gym's.
    EXPECT_EQ(accounts::expenseCurrency(QString(), QStringLiteral("EUR")), QStringLiteral("EUR"));
}

}  // namespace
}  // namespace korvane::test
