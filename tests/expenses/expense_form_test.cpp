// The expense form's save road through the app's own ports and a real database: the
// amount and category checks, the currency, the day it stores, the date picker's range,
// and a failed write that leaves the form as it was.
#include "app/accounts/views/expense_form.h"
#include "app/accounts/data/report_period.h"
#include "app/members/core/desk_session.h"
#include "expenses_fixture.h"

#include <QSignalSpy>

namespace korvane::test {
namespace {

using accountsviews::ExpenseFormController;
using db::ExpenseCategory;

// Fixture that builds a whole app for each case: a provider container with a real database file, a
// settable clock, a fixed gym and currency, and a counter in place of the sync request. The form
// gets its ports from that container. Tests drive the form, then read the expense and pending-op
// tables back to see what a save really wrote. make() must run before any other helper.
class ExpenseForm : public ::testing::Test {
protected:
    // The gym's language, zone and currency; the device clock reads `now`.
    void make(const char* currency = "SYP", const char* zone = "Asia/Damascus", const char* language = "en")
    {
        ASSERT_TRUE(dir.isValid());
        TearDown();  // a table of cases makes one app after another
        const frame::GymContext gym(QString::fromLatin1(language), frame::DigitSetting::western,
                                    QString::fromLatin1(zone));
        const QString code = QString::fromLatin1(currency);
        // Shared pointers are copied into the lambdas, not values: a later change to `*now`
        // reaches the running app, and the sync count stays readable from the test.
        auto clock = now;
        auto count = pokes;
        // The number in the file name rises with each call, so every app starts on an empty
        // database even though the folder is shared.
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(
                frame::appDatabaseProvider,
                db::AppDatabase::open(dir.filePath(QStringLiteral("plovest-%1.sqlite").arg(++made)))),
            frame::overrideWith(accounts::deviceClockProvider,
                                [clock](frame::ProviderContainer&) {
                                    return std::make_unique<accounts::DeviceClock>(
                                        [clock] { return clock->toQDateTime().toUTC(); });
                                }),
            frame::overrideWith(frame::gymContextProvider,
                                [gym](frame::ProviderContainer&) {
                                    // A constant: with no notifiers to depend on, it has nothing
                                    // to recompute from.
                                    return std::make_unique<frame::Computed<frame::GymContext>>(
                                        [gym] { return gym; }, std::initializer_list<frame::Notifier*>{});
                                }),
            frame::overrideWith(frame::gymCurrencyProvider,
                                [code](frame::ProviderContainer&) {
                                    return std::make_unique<frame::Computed<QString>>(
                                        [code] { return code; }, std::initializer_list<frame::Notifier*>{});
                                }),
            frame::overrideWithValue(frame::localChangeProvider, frame::SyncCallback([count] { ++*count; })),
        });
        // The signed-in user. The id 7 is what a saved expense later shows as `performedBy`; with
        // no session a save stops without writing.
        members::DeskSession desk;
        desk.userId = 7;
        desk.currency = code;
        desk.timeZone = QString::fromLatin1(zone);
        c->read(members::deskSessionProvider).setState(desk);
        // Keeps the text of each requested message, so a test can compare exactly what the user
        // would be told.
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { messages.append(text); });
        // Borrowed from the container, so it is valid only until the next TearDown.
        database = &c->read(frame::appDatabaseProvider);
        form = std::make_unique<ExpenseFormController>();
        form->setPorts(accountsviews::expenseFormPortsOf(*c));
    }
    // Also called by make(), the first time with nothing built yet, hence the null check. The form
    // goes before the container its ports came from. The message list and sync count start afresh,
    // but `now` keeps its value, so a test may set it before make().
    void TearDown() override
    {
        form.reset();
        if (c) c->dispose();
        c.reset();
        messages.clear();
        *pokes = 0;
    }

    // Inserts the row straight into the table, past the form, so no pending op is queued and ops()
    // shows only what the form did. The amount is in the currency's smallest unit: 150000 in USD
    // is 1500.00.
    void addExpense(const QString& id, qint64 amount, ExpenseCategory category, const db::DateTime& spentAt,
                    std::optional<QString> currency, std::optional<QString> note = std::nullopt)
    {
        db::ExpensesCompanion row = db::ExpensesCompanion::insert(id, amount, category, spentAt, 3);
        row.createdAt = std::optional<db::DateTime>(spentAt);
        row.updatedAt = std::optional<db::DateTime>(spentAt);
        row.syncedAt = std::optional<db::DateTime>(spentAt);
        row.currency = currency;
        row.note = note;
        await(database->insert(database->expenses(), row));
    }
    QList<db::ExpenseRow> expenses() { return await(database->select(database->expenses())); }
    QList<db::PendingOpRow> ops() { return await(database->select(database->pendingOps())); }
    void openStored(const QString& id) { await(form->openStored(id)); }
    // Sets all three fields every time; leaving out the note clears it.
    void fill(const QString& amount, const QString& category, const QString& note = {})
    {
        form->setAmountText(amount);
        form->chooseCategory(category);
        form->setNoteText(note);
    }

    QTemporaryDir dir;
    int made = 0;
    // 09:30 UTC on 10 March 2026, unless a test changes it.
    std::shared_ptr<db::DateTime> now = std::make_shared<db::DateTime>(utcAt(2026, 3, 10, 9, 30));
    std::shared_ptr<int> pokes = std::make_shared<int>(0);
    QStringList messages;
    std::unique_ptr<frame::ProviderContainer> c;
    db::AppDatabase* database = nullptr;
    std::unique_ptr<ExpenseFormController> form;
};

const QString kAmountError = QStringLiteral("Enter an amount greater than zero.");

TEST_F(ExpenseForm, AmountsAreReadInTheFormsCurrency)
{
    struct Case {
        const char* typed;
        const char* currency;
        std::optional<qint64> stored;  // none: refused
    };
    // SYP is stored in whole pounds and USD in cents, so "12.5" dollars becomes 1250. In SYP a dot
    // or comma counts as a thousands mark only before three digits: "1.500" is 1500 while "1,50"
    // is refused. A third decimal in USD is refused, not rounded.
    const Case cases[] = {
        {"1,500", "SYP", 1500},        {"1.500", "SYP", 1500},          {"1,50", "SYP", std::nullopt},
        {"12.5", "USD", 1250},         {"12.345", "USD", std::nullopt}, {"١٢٫٥", "USD", 1250},
        {"   ", "SYP", std::nullopt},  {"", "USD", std::nullopt},       {"0", "SYP", std::nullopt},
        {"0.00", "USD", std::nullopt}, {"-5", "SYP", std::nullopt},     {"12abc", "SYP", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " " + k.currency);
        // A new app and database for each case, so the row count below belongs to this case alone.
        make(k.currency);
        form->openNew();
        fill(QString::fromUtf8(k.typed), QStringLiteral("rent"));
        await(form->save());
        const QList<db::ExpenseRow> rows = expenses();
        if (k.stored) {
            EXPECT_EQ(form->amountError(), QString());
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].amount, *k.stored);
            EXPECT_EQ(rows[0].currency, QString::fromLatin1(k.currency));
        } else {
            EXPECT_EQ(form->amountError(), kAmountError);
            EXPECT_TRUE(rows.isEmpty());
            // A refused amount must not leave an op waiting to be sent either.
            EXPECT_TRUE(ops().isEmpty());
        }
    }
}

// An amount past the largest one is refused with that largest amount, in the form's
// currency, also when its digits run past 64 bits; the largest itself is stored.
TEST_F(ExpenseForm, AnAmountPastTheLargestNamesIt)
{
    struct Case {
        const char* typed;
        const char* currency;
        const char* message;  // nullptr: stored
    };
    // The limit is one number of smallest units, 999,999,999,999, so it reads as $9,999,999,999.99
    // in USD. The first SYP case is one pound over and the 10000000000 USD case one cent over. The
    // 20-digit amount is beyond a signed 64-bit integer, so it must be caught before it could
    // wrap.
    const Case cases[] = {
        {"1,000,000,000,000", "SYP", "Enter an amount no larger than SYP 999,999,999,999."},
        {"12345678901234567890", "SYP", "Enter an amount no larger than SYP 999,999,999,999."},
        {"999,999,999,999", "SYP", nullptr},
        {"10000000000", "USD", "Enter an amount no larger than $9,999,999,999.99."},
        {"9,999,999,999.99", "USD", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " " + k.currency);
        make(k.currency);
        form->openNew();
        fill(QString::fromUtf8(k.typed), QStringLiteral("rent"));
        await(form->save());
        const QList<db::ExpenseRow> rows = expenses();
        if (k.message) {
            EXPECT_EQ(form->amountError(), QString::fromUtf8(k.message));
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_TRUE(ops().isEmpty());
        } else {
            EXPECT_EQ(form->amountError(), QString());
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].amount, frame::kLargestAmount);
        }
    }
}

TEST_F(ExpenseForm, ChecksComeFirstAndBothShowAtOnce)
{
    make();
    form->openNew();
    EXPECT_EQ(form->title(), QStringLiteral("Add expense"));
    QSignalSpy closed(form.get(), &ExpenseFormController::closeRequested);
    // Both fields are empty, and one save has to report both, not stop at the first.
    await(form->save());
    EXPECT_EQ(form->amountError(), kAmountError);
    EXPECT_EQ(form->categoryError(), QStringLiteral("Choose a category."));
    form->chooseCategory(QStringLiteral("maintenance"));
    EXPECT_EQ(form->categoryError(), QString());   // a chip clears it at once
    EXPECT_EQ(form->amountError(), kAmountError);  // a message stays until the next save
    form->setAmountText(QStringLiteral("250"));
    EXPECT_EQ(form->amountError(), kAmountError);

    c->read(members::deskSessionProvider).setState(std::nullopt);  // nobody signed in: silent stop
    await(form->save());
    // The old message is gone because this save ran the checks again and 250 passed; it stopped
    // only afterwards, at the missing session.
    EXPECT_EQ(form->amountError(), QString());
    EXPECT_TRUE(expenses().isEmpty());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(*pokes, 0);
}

TEST_F(ExpenseForm, ANewExpenseIsStoredForTodayAndClosesTheSheet)
{
    make("SYP", "Asia/Tokyo");  // 18:30 in the gym: still 10 March
    form->openNew();
    EXPECT_TRUE(form->focusAmount());
    EXPECT_EQ(form->date(), QDate(2026, 3, 10));
    EXPECT_EQ(form->dateText(), QStringLiteral("Date: Mar 10, 2026"));
    EXPECT_EQ(form->currencySuffix(), QStringLiteral("SYP"));
    QSignalSpy saved(form.get(), &ExpenseFormController::saved);
    QSignalSpy closed(form.get(), &ExpenseFormController::closeRequested);
    fill(QStringLiteral("75,000"), QStringLiteral("purchases"), QStringLiteral("  towels  "));
    await(form->save());

    const QList<db::ExpenseRow> rows = expenses();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].amount, 75000);
    EXPECT_EQ(rows[0].category, ExpenseCategory::purchases);
    EXPECT_EQ(rows[0].note, QStringLiteral("towels"));
    // With no day picked, the expense keeps the exact instant of the clock, not noon of the day.
    EXPECT_EQ(rows[0].spentAt.micros(), now->micros());
    EXPECT_EQ(rows[0].performedBy, 7);
    EXPECT_EQ(*pokes, 1);
    ASSERT_EQ(saved.count(), 1);
    // The signal's argument tells an edit from a new expense: false here, true when a stored one
    // is saved.
    EXPECT_FALSE(saved[0][0].toBool());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->saving());
}

// A USD expense recorded a year and a half ago, opened in a gym that keeps its books in
// EUR now.
TEST_F(ExpenseForm, AnOldExpenseKeepsItsCurrencyAndItsDay)
{
    make("EUR", "America/Los_Angeles");
    // Los Angeles is at UTC-7 in September, so 02:00 UTC on the 15th is 19:00 on the 14th.
    const db::DateTime spent = utcAt(2024, 9, 15, 2, 0);  // 14 September in the gym
    addExpense(QStringLiteral("e1"), 150000, ExpenseCategory::rent, spent, QStringLiteral("USD"),
               QStringLiteral("Sept"));
    openStored(QStringLiteral("e1"));
    EXPECT_TRUE(form->editing());
    EXPECT_FALSE(form->focusAmount());
    EXPECT_EQ(form->title(), QStringLiteral("Edit expense"));
    // Shown with the two decimals of the stored currency, USD; the gym's EUR neither converts nor
    // relabels it.
    EXPECT_EQ(form->amountText(), QStringLiteral("1500.00"));
    EXPECT_EQ(form->category(), ExpenseCategory::rent);
    EXPECT_EQ(form->noteText(), QStringLiteral("Sept"));
    EXPECT_EQ(form->date(), QDate(2024, 9, 14));
    EXPECT_EQ(form->currencySuffix(), QStringLiteral("$"));

    // Saved untouched: closes with a result, writes nothing, still asks for a sync.
    QSignalSpy saved(form.get(), &ExpenseFormController::saved);
    await(form->save());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved[0][0].toBool());
    EXPECT_TRUE(ops().isEmpty());
    EXPECT_EQ(expenses()[0].spentAt, spent);
    EXPECT_EQ(*pokes, 1);

    openStored(QStringLiteral("e1"));
    fill(QStringLiteral("20.5"), QStringLiteral("salaries"), QStringLiteral("Sept"));
    await(form->save());
    const QList<db::PendingOpRow> written = ops();
    ASSERT_EQ(written.size(), 1);
    // Only changed fields are sent. The note is typed again with the same text, so it is left out,
    // as are the day and the currency; 20.5 dollars becomes 2050 cents.
    EXPECT_EQ(written[0].payload, QStringLiteral(R"({"id":"e1","amount":2050,"category":"salaries"})"));
    EXPECT_EQ(expenses()[0].currency, QStringLiteral("USD"));
    EXPECT_EQ(expenses()[0].spentAt, spent);
}

// The picker: a year back to today; an older expense opens on its own day.
TEST_F(ExpenseForm, ThePickerRange)
{
    struct Case {
        const char* name;
        db::DateTime now;
        std::optional<db::DateTime> spent;  // none: a new expense
        QDate first, last, shown;
        bool olderDayKept;
    };
    // The first day is the same date a year earlier. From 29 February 2028 that date does not
    // exist, and the range starts on 1 March 2027, where QDate::addYears would give 28 February.
    const Case cases[] = {
        {"today", utcAt(2026, 3, 10, 9), std::nullopt, {2025, 3, 10}, {2026, 3, 10}, {2026, 3, 10}, false},
        {"29 February", utcAt(2028, 2, 29, 9), std::nullopt, {2027, 3, 1}, {2028, 2, 29}, {2028, 2, 29}, false},
        {"18 months old",
         utcAt(2026, 3, 10, 9),
         utcAt(2024, 9, 14, 9),
         {2025, 3, 10},
         {2026, 3, 10},
         {2024, 9, 14},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        *now = k.now;
        // Comes after the clock is set, so the form opens on the case's own day.
        make("SYP", "UTC");
        if (k.spent) {
            addExpense(QStringLiteral("e1"), 100, ExpenseCategory::other, *k.spent, QStringLiteral("SYP"));
            openStored(QStringLiteral("e1"));
        } else {
            form->openNew();
        }
        frame::CalendarPickerModel picker;
        form->openDatePicker(&picker);
        EXPECT_EQ(picker.request().first, k.first);
        EXPECT_EQ(picker.request().last, k.last);
        EXPECT_EQ(picker.helpText(), QStringLiteral("Date"));
        EXPECT_FALSE(picker.inputMode());
        EXPECT_EQ(picker.selected(), k.shown);
        EXPECT_EQ(picker.year(), k.shown.year());
        // The picker counts months from 0, QDate from 1.
        EXPECT_EQ(picker.month(), k.shown.month() - 1);
        EXPECT_FALSE(picker.selectable(k.last.addDays(1)));
        EXPECT_FALSE(picker.selectable(k.first.addDays(-1)));
        EXPECT_TRUE(picker.selectable(k.first));
        // For a new expense the day before today is inside the range. For the old one the day
        // before lies outside it, and only the expense's own day is let through.
        EXPECT_EQ(picker.selectable(k.shown.addDays(-1)), !k.olderDayKept);
        EXPECT_EQ(picker.canGoForward(), k.olderDayKept);  // today's month is the last
        if (k.olderDayKept) {
            // Kept as it is: the stored instant does not move.
            form->datePicked(picker.selectedIso());
            // The same amount and category as stored. The picked day is also the same, so the save
            // finds no change; had the time moved from 09:00 to noon, an op would appear.
            fill(QStringLiteral("100"), QStringLiteral("other"));
            await(form->save());
            EXPECT_TRUE(ops().isEmpty());
        }
    }
}

TEST_F(ExpenseForm, TheNoteTakesAtMost400Characters)
{
    make();
    form->openNew();
    fill(QStringLiteral("10"), QStringLiteral("other"), QString(401, QLatin1Char('n')));
    // The cut happens as the text is set, before any save.
    EXPECT_EQ(form->noteText().size(), 400);
    await(form->save());
    ASSERT_EQ(expenses().size(), 1);
    EXPECT_EQ(expenses()[0].note, QString(400, QLatin1Char('n')));
}

TEST_F(ExpenseForm, APickedDayIsStoredAtNoonInTheGymsZone)
{
    make("SYP", "Asia/Tokyo");
    form->openNew();
    form->datePicked(QStringLiteral("2026-03-02"));
    EXPECT_EQ(form->dateText(), QStringLiteral("Date: Mar 2, 2026"));
    fill(QStringLiteral("10"), QStringLiteral("other"));
    await(form->save());
    ASSERT_EQ(expenses().size(), 1);
    // Tokyo is at UTC+9, so noon there on 2 March is 03:00 UTC. A picked day has no time of its
    // own, and noon stands well clear of both midnights.
    EXPECT_EQ(expenses()[0].spentAt, utcAt(2026, 3, 2, 3, 0));
}

// A write the database refuses: the message shows for the usual 4 s, the form keeps its
// input and works again; nothing leaves the save.
TEST_F(ExpenseForm, AFailedWriteShowsItsMessageAndKeepsTheForm)
{
    make();
    addExpense(QStringLiteral("e1"), 500, ExpenseCategory::rent, utcAt(2026, 3, 9, 9), QStringLiteral("SYP"));
    // The trigger refuses the pending op, not the expense row. The row must then be undone with
    // it, or the desk would hold a change that is never sent.
    await(database->customUpdate(
        QStringLiteral("CREATE TRIGGER refuse_ops BEFORE INSERT ON pending_ops BEGIN SELECT RAISE(ABORT, 'full'); END"),
        {}, {}));
    // The edit comes last on purpose: the form is still open on e1 with its input when the loop
    // ends, and the final save relies on that.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit" : "new");
        messages.clear();
        if (editing) {
            openStored(QStringLiteral("e1"));
        } else {
            form->openNew();
        }
        QSignalSpy closed(form.get(), &ExpenseFormController::closeRequested);
        QSignalSpy saved(form.get(), &ExpenseFormController::saved);
        fill(QStringLiteral("900"), QStringLiteral("salaries"), QStringLiteral("gas"));
        EXPECT_NO_THROW(await(form->save()));
        EXPECT_EQ(messages, QStringList{QStringLiteral("Couldn't save on this phone. Try again.")});
        EXPECT_FALSE(form->saving());
        EXPECT_EQ(closed.count(), 0);
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(form->amountText(), QStringLiteral("900"));
        EXPECT_EQ(form->category(), ExpenseCategory::salaries);
        EXPECT_EQ(form->noteText(), QStringLiteral("gas"));
    }
    // The new expense left no row and the edit did not stick: e1 is alone and still holds 500.
    EXPECT_EQ(expenses().size(), 1);
    EXPECT_EQ(expenses()[0].amount, 500);
    EXPECT_TRUE(ops().isEmpty());

    await(database->customUpdate(QStringLiteral("DROP TRIGGER refuse_ops"), {}, {}));
    QSignalSpy closed(form.get(), &ExpenseFormController::closeRequested);
    // The same form saves without being filled again, which shows that the failure left it usable.
    await(form->save());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(expenses()[0].amount, 900);
}

}  // namespace
}  // namespace korvane::test
