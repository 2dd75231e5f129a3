// The expenses screen's controller over a real local database: rows with their sync
// mark, totals per currency and the filter's empty note, who may open a row, the
// owner's delete and a delete whose write fails. Then, against the development server,
// an expense recorded offline on its way to the server and into that day's cash book.
#include "app/accounts/views/expenses_screen.h"
#include "app/accounts/data/expenses_repository.h"
#include "app/accounts/data/report_providers.h"
#include "app/accounts/views/cash_book_screen.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/session_state.h"
#include "app/members/core/desk_session.h"
#include "app/server/api_client.h"
#include "app/server/api_error.h"
#include "app/sync/engine/sync_engine.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <ostream>
#include <thread>

#include "support/qstring_print.h"

using namespace korvane;
using namespace korvane::accounts;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

const QString kZone = QStringLiteral("Asia/Damascus");

// Sets the role and leaves the other session fields at their defaults, since these tests vary just
// the role.
frame::SessionSnapshot sessionAs(frame::UserRole role)
{
    frame::SessionSnapshot s;
    s.role = role;
    return s;
}

// Replaces the gym context with a computed value that has an empty dependency list, so no notifier
// makes it change during a test. The lambdas copy gym, because they run after this function has
// returned and its local is gone.
frame::ProviderOverride gymIn(const QString& zone)
{
    const frame::GymContext gym(QStringLiteral("en"), frame::DigitSetting::western, zone);
    return frame::overrideWith(frame::gymContextProvider, [gym](frame::ProviderContainer&) {
        return std::make_unique<frame::Computed<frame::GymContext>>([gym] { return gym; },
                                                                    std::initializer_list<frame::Notifier*>{});
    });
}

// Fixes the gym's currency in the same way. Rows stored without a currency are shown and added up
// in it, so the SYP totals below depend on this override.
frame::ProviderOverride currencySyp()
{
    return frame::overrideWith(frame::gymCurrencyProvider, [](frame::ProviderContainer&) {
        return std::make_unique<frame::Computed<QString>>([] { return QStringLiteral("SYP"); },
                                                          std::initializer_list<frame::Notifier*>{});
    });
}

// Reads one field of each row as text, in list order, so a whole column fits in one comparison.
// Booleans become "true" and "false"; a missing key gives an empty string, which shows up as a
// mismatch.
QStringList column(const QVariantList& rows, const char* key)
{
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QString::fromLatin1(key)).toString();
    return out;
}

// ---- Local: a desk without a server ---------------------------------------------------

class ExpensesScreenTest : public ::testing::Test {
protected:
    // Builds a container over a real database file, then sets what the controller reads from it:
    // English for the expected texts, an owner session, desk user 7 and the period. The tests
    // attach their controller afterwards, so it starts with all of this in place.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The callback gets its own copy of the shared pointer, so the counter stays alive as long
        // as the callback does, while the test reads it through localChanges.
        auto pokes = localChanges;
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath("desk.sqlite"))),
            frame::overrideWith(
                deviceClockProvider,
                [this](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([this] { return now; }); }),
            gymIn(kZone), currencySyp(),
            frame::overrideWithValue(frame::localChangeProvider, frame::SyncCallback([pokes] { ++*pokes; }))});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        c->read(frame::sessionProvider).setData(sessionAs(frame::UserRole::owner));
        members::DeskSession desk;
        desk.userId = 7;
        // This id must turn up as performedBy in the operation that a delete appends.
        c->read(members::deskSessionProvider).setState(desk);
        // Collects the messages in the order they're requested. The tests also wait on this list
        // to learn that a delete has finished.
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { messages << text; });
        // A plain pointer into the container, which owns the database; it must not be used after
        // dispose.
        database = &c->read(frame::appDatabaseProvider);
        // The Accounts period: March 2026 up to the 14th.
        c->read(reportPeriodProvider).setCustom(QDate(2026, 3, 1), QDate(2026, 3, 14));
    }
    void TearDown() override { c->dispose(); }

    // Spent is noon of the given March day in the gym's zone, well away from the day borders. The
    // creation stamp is day times 1000 ms after the epoch, so it rises with the day as well.
    // Without syncedAt the row counts as waiting to sync. An empty currency or note leaves that
    // column unset instead of storing "".
    void add(const char* id, qint64 amount, db::ExpenseCategory category, const char* currency, int day,
             bool synced = true, const char* note = "")
    {
        db::ExpensesCompanion row = db::ExpensesCompanion::insert(
            QString::fromLatin1(id), amount, category,
            db::DateTime::fromQDateTime(
                QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone(kZone.toLatin1())).toUTC()),
            3);
        row.createdAt = std::optional<db::DateTime>(db::DateTime::fromMsUtc(day * 1000));
        row.updatedAt = row.createdAt;
        if (synced) row.syncedAt = row.createdAt;
        if (*currency) row.currency = std::optional<QString>(QString::fromLatin1(currency));
        if (*note) row.note = std::optional<QString>(QString::fromUtf8(note));
        await(database->insert(database->expenses(), row));
    }
    // Waits until the first result has replaced the loading state. It returns false on a timeout,
    // so callers wrap it in ASSERT_TRUE before they look at rows.
    bool settled(ExpensesController& screen)
    {
        return spinUntil([&] { return screen.mode() != QLatin1String("loading"); });
    }
    QList<db::PendingOpRow> ops() { return await(database->select(database->pendingOps())); }

    QTemporaryDir dir;
    // 12:30 in Damascus on 14 March, the last day of the period set above. The clock override
    // reads this field on each call, so a test could move the time by changing it.
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-14T09:30:00Z"), Qt::ISODate);
    std::shared_ptr<int> localChanges = std::make_shared<int>(0);
    QStringList messages;
    db::AppDatabase* database = nullptr;
    std::unique_ptr<frame::ProviderContainer> c;
};

// The rows are inserted out of order and must come back by day, from the 5th to the 1st. SYP adds
// up to 150,000 + 50,000 + 7 = 200,007, the 50,000 from the row without a currency. 900 and 1250
// print as €9.00 and $12.50, because those amounts are in cents.
TEST_F(ExpensesScreenTest, RowsCarryTheirSyncMarkAndTheTotalsOneLinePerCurrency)
{
    add("e-usd", 1250, db::ExpenseCategory::purchases, "USD", 3);
    add("e-syp", 150000, db::ExpenseCategory::rent, "SYP", 5, false, "  March rent ");
    add("e-eur", 900, db::ExpenseCategory::other, "EUR", 4);
    add("e-none", 50000, db::ExpenseCategory::salaries, "", 2);
    add("e-february", 7, db::ExpenseCategory::rent, "SYP", 1);  // noon of 1 March: listed
    ExpensesController screen;
    screen.attach(*c);
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen.mode(), QStringLiteral("rows"));
    const QVariantList rows = screen.rows();
    EXPECT_EQ(column(rows, "key"),
              (QStringList{"expense-e-syp", "expense-e-eur", "expense-e-usd", "expense-e-none", "expense-e-february"}));
    EXPECT_EQ(column(rows, "waitingToSync"), (QStringList{"true", "false", "false", "false", "false"}));
    // The note was stored with spaces around it and must appear trimmed, followed by the spent
    // date.
    EXPECT_EQ(rows[0].toMap().value("subtitle").toString(), QStringLiteral("March rent · 05/03/2026"));
    EXPECT_EQ(rows[0].toMap().value("title").toString(), QStringLiteral("Rent"));
    EXPECT_EQ(rows[3].toMap().value("amount").toString(), QStringLiteral("SYP 50,000")) << "no currency: the gym's";
    EXPECT_EQ(screen.totals(), (QStringList{"SYP 200,007", "€9.00", "$12.50"}));

    // No row has this category, so the list empties although the period holds five expenses. The
    // mode must turn to "empty" and the totals must go with the rows.
    screen.chooseFilter(QStringLiteral("maintenance"));
    EXPECT_TRUE(spinUntil([&] { return screen.mode() == QLatin1String("empty"); }));
    EXPECT_TRUE(screen.totals().isEmpty()) << "no zero total with the empty note";
    EXPECT_EQ(screen.empty().value("title").toString(), QStringLiteral("No expenses in this period."));
    screen.chooseFilter(QStringLiteral("purchases"));
    EXPECT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    EXPECT_EQ(screen.totals(), QStringList{"$12.50"});
    EXPECT_EQ(screen.filter(), QStringLiteral("purchases"));
    // An empty string clears the filter, which brings all five rows back.
    screen.chooseFilter(QString());
    EXPECT_TRUE(spinUntil([&] { return screen.rows().size() == 5; }));
}

// A row stored with an empty currency (an older desk or a pull wrote "") is in the gym's
// currency like a row without one: no total line of its own, no two decimals.
TEST_F(ExpensesScreenTest, AnEmptyCurrencyCountsInTheGymsCurrency)
{
    add("e-syp", 1000, db::ExpenseCategory::rent, "SYP", 3);
    add("e-blank", 500, db::ExpenseCategory::other, "", 4);
    const QSet<QString> tables{QStringLiteral("expenses")};
    // The add helper skips an empty currency, so the "" has to be written with SQL. This runs
    // before the controller is attached, whose first result therefore already holds it.
    await(database->customUpdate(QStringLiteral("UPDATE expenses SET currency = '' WHERE id = 'e-blank'"), {}, tables));
    ExpensesController screen;
    screen.attach(*c);
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen.mode(), QStringLiteral("rows"));
    // The 4th comes before the 3rd. Both amounts are in SYP without decimals, and 500 + 1,000
    // makes a single total.
    EXPECT_EQ(column(screen.rows(), "amount"), (QStringList{"SYP 500", "SYP 1,000"}));
    EXPECT_EQ(screen.totals(), QStringList{"SYP 1,500"});
}

// The role changes while the same controller stays attached, so rowsOpen has to follow the current
// session and not the one it was attached under. No rows are needed for the answer.
TEST_F(ExpensesScreenTest, OnlyTheOwnerOpensARow)
{
    ExpensesController screen;
    screen.attach(*c);
    EXPECT_TRUE(screen.rowsOpen());
    for (const frame::UserRole role : {frame::UserRole::staff, frame::UserRole::checkin}) {
        c->read(frame::sessionProvider).setData(sessionAs(role));
        EXPECT_FALSE(screen.rowsOpen());
    }
}

// One delete has four effects to check: the row goes, one expense.delete operation with the row's
// id is queued, the local change callback runs once, and the message appears. The delete runs
// asynchronously, so the message is what the test waits for.
TEST_F(ExpensesScreenTest, DeletingARowRemovesItAppendsTheOperationAndSaysSo)
{
    add("e-1", 1000, db::ExpenseCategory::rent, "SYP", 3);
    add("e-2", 2000, db::ExpenseCategory::rent, "SYP", 4);
    ExpensesController screen;
    screen.attach(*c);
    ASSERT_TRUE(settled(screen));
    screen.deleteExpense(QStringLiteral("e-1"));
    ASSERT_TRUE(spinUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"Expense deleted."});
    // Waited for separately, because the list is redrawn from its query and may lag behind the
    // message.
    EXPECT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    EXPECT_EQ(column(screen.rows(), "id"), QStringList{"e-2"});
    const QList<db::PendingOpRow> pending = ops();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].type, QStringLiteral("expense.delete"));
    EXPECT_EQ(pending[0].payload, QStringLiteral(R"({"id":"e-1"})"));
    EXPECT_EQ(pending[0].performedBy, 7);
    EXPECT_EQ(*localChanges, 1);
    // The mark that a delete is running must be gone once it has ended, on success as well as on
    // failure.
    EXPECT_FALSE(screen.deleting(QStringLiteral("e-1")));
}

TEST_F(ExpensesScreenTest, AFailedDeleteSaysWhyAndKeepsTheRowUsable)
{
    add("e-1", 1000, db::ExpenseCategory::rent, "SYP", 3);
    // The trigger makes SQLite refuse the DELETE, so the local write fails for real. RAISE(ABORT)
    // undoes the statement, which leaves the row in the table.
    await(database->customUpdate(
        QStringLiteral("CREATE TRIGGER keep_expenses BEFORE DELETE ON expenses BEGIN SELECT RAISE(ABORT, 'kept'); END"),
        {}, {}));
    ExpensesController screen;
    screen.attach(*c);
    ASSERT_TRUE(settled(screen));
    screen.deleteExpense(QStringLiteral("e-1"));
    ASSERT_TRUE(spinUntil([&] { return !messages.isEmpty(); }));
    // The expected text comes from localWriteErrorMessage with an unrelated exception, so the
    // wording isn't repeated here and must not depend on what SQLite reported.
    EXPECT_EQ(messages, QStringList{server::localWriteErrorMessage(QStringLiteral("en"),
                                                                   std::make_exception_ptr(std::runtime_error("x")))});
    EXPECT_NE(messages[0], QStringLiteral("Expense deleted."));
    EXPECT_FALSE(screen.deleting(QStringLiteral("e-1"))) << "the row can be deleted again";
    EXPECT_EQ(column(screen.rows(), "id"), QStringList{"e-1"});
    // The queue must stay empty when the row couldn't be deleted; a queued operation would delete
    // on the server an expense this desk still shows.
    EXPECT_TRUE(ops().isEmpty()) << "nothing written";
    EXPECT_EQ(*localChanges, 0);

    // With the trigger gone the same controller deletes the same row, which shows that the failed
    // try left nothing locked. The failure message is still in the list, hence last().
    await(database->customUpdate(QStringLiteral("DROP TRIGGER keep_expenses"), {}, {}));
    screen.deleteExpense(QStringLiteral("e-1"));
    EXPECT_TRUE(spinUntil([&] { return screen.mode() == QLatin1String("empty"); }));
    EXPECT_EQ(messages.last(), QStringLiteral("Expense deleted."));
}

// The first argument says whether the form saved, the second whether it edited an existing
// expense. Closing without saving gives no message, so three calls leave two texts.
TEST_F(ExpensesScreenTest, TheFormsSaveSaysRecordedOrUpdated)
{
    ExpensesController screen;
    screen.attach(*c);
    screen.formClosed(false, false);
    screen.formClosed(true, false);
    screen.formClosed(true, true);
    EXPECT_EQ(messages, (QStringList{"Expense recorded; it will sync automatically.", "Expense updated."}));
}

// ---- Against the development server ---------------------------------------------------

template <typename T>
QCoro::Task<T> readyValue(T value)
{
    // value is a by-value parameter, so the coroutine frame holds its own copy and a temporary
    // passed by the caller stays readable.
    co_return value;
}

// Runs the development server on a thread of this process, with a real client, database and sync
// engine against it. The tests call sync themselves, so they decide when the server learns of a
// change. The device clock isn't overridden, so "today" is the real day.
class ExpensesOnTheServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free one. It is bound before the thread starts, so the
        // real number is known for the base URL and clients can't hit a port that isn't open yet.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });

        server::ApiClientConfig cc;
        cc.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        cc.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        cc.appVersion = QStringLiteral("1.0.0");
        cc.languageCode = [] { return QStringLiteral("en"); };
        // Reads the member on each call rather than copying it now: it is still unset during the
        // login below and holds the login's token for the requests after it.
        cc.token = [this] { return readyValue(token); };
        cc.onUnauthorized = [] {};
        client = std::make_unique<server::HttpApiClient>(std::move(cc));
        const server::LoginResponse login = await(client->login(
            {QStringLiteral("desk-1"), QStringLiteral("DESK"), QStringLiteral("windows"), QStringLiteral("1.0.0")},
            QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001")));
        token = login.token;
        ownerId = login.user.id;

        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath("desk.sqlite"))),
            frame::overrideWith(reportsRepositoryProvider,
                                [this](frame::ProviderContainer& c) {
                                    // The repository is built over this fixture's client and the
                                    // container's database. It takes the place of the default one,
                                    // so the cash book is fetched from the development server.
                                    return std::make_unique<ReportsRepositoryHolder>(
                                        ReportsRepositoryHolder{std::make_shared<ReportsRepository>(
                                            *client, c.read(frame::appDatabaseProvider), [] { return true; },
                                            [] { return QDateTime::currentDateTimeUtc(); })});
                                }),
            gymIn(kZone), currencySyp()});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        c->read(frame::sessionProvider).setData(sessionAs(frame::UserRole::owner));
        members::DeskSession desk;
        // The id the server gave the owner, so work recorded on this desk belongs to a user the
        // server knows.
        desk.userId = ownerId;
        c->read(members::deskSessionProvider).setState(desk);
        database = &c->read(frame::appDatabaseProvider);
        engine = std::make_unique<sync::SyncEngine>(
            *database, *client, [] { return readyValue(QStringLiteral("desk-1")); }, sync::SyncEngine::Callbacks{});
    }
    // Users go before what they use: the engine holds the database and the client, the repository
    // in the container uses the client, and the client talks to the server. stop() ends listen(),
    // so join can return; destroying a thread that is still joinable would terminate the program.
    void TearDown() override
    {
        engine.reset();
        c->dispose();
        client.reset();
        server->stop();
        if (thread.joinable()) thread.join();
    }

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    qint64 ownerId = 0;
    std::unique_ptr<server::HttpApiClient> client;
    std::unique_ptr<frame::ProviderContainer> c;
    db::AppDatabase* database = nullptr;
    std::unique_ptr<sync::SyncEngine> engine;
};

// Follows one expense through its states: written locally and shown as waiting, sent by a sync
// pass, marked as synced, then read back through the server's cash book.
TEST_F(ExpensesOnTheServer, AnOfflineExpenseWaitsSyncsLosesItsMarkAndJoinsThatDaysCashBook)
{
    ASSERT_TRUE(await(engine->sync()).ok);
    ExpensesController screen;
    screen.attach(*c);
    c->read(reportPeriodProvider).setKind(ReportPeriodKind::today);

    // Recorded with no sync pass: the device is offline as far as the server knows.
    const db::DateTime spent = db::DateTime::nowUtc();
    // Goes through the repository as the app does, not through a plain insert, so the operation
    // that the next sync sends is written along with the row.
    const QString id =
        await(c->read(expensesRepositoryProvider)
                  .repository->createExpense(250000, db::ExpenseCategory::maintenance, QStringLiteral("SYP"),
                                             QStringLiteral("Belt"), ownerId, spent));
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    EXPECT_EQ(screen.rows()[0].toMap().value("key").toString(), QStringLiteral("expense-") + id);
    EXPECT_TRUE(screen.rows()[0].toMap().value("waitingToSync").toBool());

    ASSERT_TRUE(await(engine->sync()).ok);
    // The size is checked first because the list may be empty for a moment while it redraws, and
    // rows()[0] needs a row.
    EXPECT_TRUE(spinUntil([&] {
        return screen.rows().size() == 1 && !screen.rows()[0].toMap().value("waitingToSync").toBool();
    })) << "the answer marks the row synced and the list redraws";

    // Attached after the second sync, when the server already has the expense; a book fetched
    // earlier could have come back empty.
    CashBookController book;
    book.attach(*c);
    // Has its own, explicit limit because this answer comes over HTTP instead of from the local
    // table.
    ASSERT_TRUE(spinUntil([&] { return !c->read(cashBookProvider).isLoading(); }, 10000));
    ASSERT_EQ(book.mode(), QStringLiteral("rows"));
    const QVariantList entries = book.rows();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("title").toString(), QStringLiteral("Expense"));
    EXPECT_EQ(entries[0].toMap().value("amount").toString(), QStringLiteral("-SYP 250,000"));
    EXPECT_TRUE(entries[0].toMap().value("negative").toBool());
    // The expense is the day's one entry, so the total is 0 - 250,000. The book shows it as a
    // negative amount, although the expense was recorded as a positive 250000.
    EXPECT_EQ(book.count().value("dayTotal").toMap().value("value").toString(), QStringLiteral("-SYP 250,000"));
}

}  // namespace
