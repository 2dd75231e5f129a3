// The cash book's controller over a fake server: which day is asked for, the day
// buttons around today and three years back, the picked day, the empty day without a
// count, and the counted text that outlives a change of day.
#include "app/accounts/views/cash_book_screen.h"
#include "app/accounts/data/report_providers.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/calendar_pick.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTemporaryDir>

#include <ostream>

#include "support/qstring_print.h"

using namespace korvane;
using namespace korvane::accounts;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// Answers the cash book of each asked day from `days`, an empty day otherwise.
class FakeCashBookServer : public server::ApiClient {
public:
    // Whole response bodies by ISO date, such as 2026-03-14. A test fills it before the controller
    // asks for that day.
    QHash<QString, QJsonObject> days;
    QStringList askedDays;
    bool offline = false;

    // Finds the day in the query's date parameter and answers with what is stored for it. A day
    // that isn't stored gets a valid empty reply with a total of 0, not an error.
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString path, server::ApiBody, server::Query query) override
    {
        if (offline) throw server::ApiException(server::ApiErrorCode::network);
        QString day;
        for (const auto& [k, v] : query)
            if (k == QLatin1String("date")) day = v;
        // Only cash book requests are recorded, so a request to another path can't disturb the
        // tests that look at the last day asked for.
        if (path == QLatin1String("/reports/cash-book")) askedDays << day;
        co_return days.value(day, QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}}}});
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

// The container takes ownership of its client, but the tests have to reach the fake to fill its
// days and read its requests. This thin client is what the container owns; it passes each call on
// to the fixture's fake, which must outlive it.
class ForwardingApi : public server::ApiClient {
public:
    explicit ForwardingApi(server::ApiClient& inner) : inner_(inner) {}
    QCoro::Task<QJsonObject> apiRequest(QByteArray m, QString p, server::ApiBody b, server::Query q) override
    {
        co_return co_await inner_.apiRequest(m, p, b, q);
    }
    QCoro::Task<> download(QUrl u, QString f) override { co_await inner_.download(u, f); }

private:
    server::ApiClient& inner_;
};

// Builds one line of a reply. The amount is signed, with expenses negative, and the time is the
// same whichever day the entry is put under.
QJsonObject entry(const char* type, qint64 amount, qint64 by)
{
    return {{"time", "2026-03-14T09:05:00Z"}, {"type", type}, {"amount", amount}, {"performed_by", by}};
}

// Runs the controller without its view, over a real database and repository, with the server, the
// clock and the gym's settings replaced. Each test attaches the controller itself, after preparing
// the replies, because attaching may already ask for the day.
class CashBookScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto owned = db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
        // Taken before the ownership moves into the container below; the repository and the tests
        // use this pointer.
        database = owned.get();
        // The clock is a function that reads the fixture's value at each call, and the device
        // clock provider below reads the same one, so both agree on what today is.
        repository = std::make_shared<ReportsRepository>(
            api, *database, [] { return true; }, [this] { return now; });
        const frame::GymContext gym(QStringLiteral("en"), frame::DigitSetting::western,
                                    QStringLiteral("Asia/Damascus"));
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, std::move(owned)),
            frame::overrideWith(server::apiClientProvider,
                                [this](frame::ProviderContainer&) { return std::make_unique<ForwardingApi>(api); }),
            frame::overrideWith(reportsRepositoryProvider,
                                [this](frame::ProviderContainer&) {
                                    // Hands out the repository built above, so the providers share
                                    // one instance with the fixture.
                                    return std::make_unique<ReportsRepositoryHolder>(
                                        ReportsRepositoryHolder{repository});
                                }),
            frame::overrideWith(
                deviceClockProvider,
                [this](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([this] { return now; }); }),
            frame::overrideWith(frame::gymContextProvider,
                                [gym](frame::ProviderContainer&) {
                                    // The list of notifiers is empty, so this value is computed
                                    // from nothing that can change and stays fixed for the test.
                                    // The currency below is done the same way.
                                    return std::make_unique<frame::Computed<frame::GymContext>>(
                                        [gym] { return gym; }, std::initializer_list<frame::Notifier*>{});
                                }),
            frame::overrideWith(frame::gymCurrencyProvider, [](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<QString>>([] { return QStringLiteral("SYP"); },
                                                                  std::initializer_list<frame::Notifier*>{});
            })});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
    }
    // Ends the providers while the fake server, the clock value and the controller they work with
    // still exist.
    void TearDown() override { c->dispose(); }

    // Waits for the shown day's book to finish loading and gives the controller's mode. Some tests
    // call it only for the wait, so that the request is recorded before they look at it. The
    // controller has to be attached first.
    QString settledMode()
    {
        EXPECT_TRUE(spinUntil([&] { return !c->read(cashBookProvider).isLoading(); }));
        return book.mode();
    }
    QDate day() { return c->read(cashBookDayProvider).state(); }

    QTemporaryDir dir;
    // Borrowed from the container, which owns the database.
    db::AppDatabase* database = nullptr;
    FakeCashBookServer api;
    // 23:30 on 13 March in UTC is already the 14th in Damascus.
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-13T23:30:00Z"), Qt::ISODate);
    std::shared_ptr<ReportsRepository> repository;
    std::unique_ptr<frame::ProviderContainer> c;
    CashBookController book;
};

TEST_F(CashBookScreenTest, NextDayStopsAtTodayAndPreviousWalksPastThreeYearsBack)
{
    book.attach(*c);
    EXPECT_EQ(day(), QDate(2026, 3, 14)) << "today in the gym's zone";
    settledMode();
    EXPECT_EQ(api.askedDays.last(), QStringLiteral("2026-03-14"));
    EXPECT_FALSE(book.header().value("nextEnabled").toBool());
    // Called although the button is disabled: the controller has to hold the limit itself and not
    // rely on the view.
    book.nextDay();
    EXPECT_EQ(day(), QDate(2026, 3, 14)) << "no day after today";

    book.previousDay();
    EXPECT_EQ(day(), QDate(2026, 3, 13));
    EXPECT_TRUE(book.header().value("nextEnabled").toBool());
    settledMode();
    EXPECT_EQ(api.askedDays.last(), QStringLiteral("2026-03-13"));

    // The first day is 1 January three years before the current year, so 2026 gives 2023-01-01,
    // not the same date three years ago. The initial day is the one shown, and the last is the
    // gym's today.
    const CashBookDayPick pick = book.dayPick();
    EXPECT_EQ(pick,
              (CashBookDayPick{.first = QDate(2023, 1, 1), .initial = QDate(2026, 3, 13), .last = QDate(2026, 3, 14)}));
    frame::CalendarPickerModel picker;
    book.openDayPicker(&picker);
    EXPECT_EQ(picker.helpText(), QStringLiteral("Pick a date"));
    EXPECT_EQ(picker.selected(), QDate(2026, 3, 13));
    // Both ends of the range can be picked; the day just outside each end can't.
    EXPECT_TRUE(picker.selectable(QDate(2023, 1, 1)));
    EXPECT_FALSE(picker.selectable(QDate(2022, 12, 31)));
    EXPECT_TRUE(picker.selectable(QDate(2026, 3, 14)));
    EXPECT_FALSE(picker.selectable(QDate(2026, 3, 15)));
    book.dayPicked(QStringLiteral("2023-01-01"));
    EXPECT_EQ(day(), QDate(2023, 1, 1));
    book.previousDay();
    EXPECT_EQ(day(), QDate(2022, 12, 31)) << "the buttons walk on past the picker's first day";
    settledMode();
    EXPECT_EQ(api.askedDays.last(), QStringLiteral("2022-12-31"));

    // The picker wouldn't offer this day, but the controller checks the text again and keeps the
    // day it had.
    book.dayPicked(QStringLiteral("2026-03-15"));
    EXPECT_EQ(day(), QDate(2022, 12, 31)) << "a day after today is refused";
    // 2026 is not a leap year, so the day after 28 February is 1 March.
    book.dayPicked(QStringLiteral("2026-02-28"));
    book.nextDay();
    EXPECT_EQ(day(), QDate(2026, 3, 1)) << "calendar arithmetic";
}

TEST_F(CashBookScreenTest, ADayWithoutEntriesShowsTheNoteAndNoCountEvenWithATotal)
{
    // The reply has a total but no entries, so the mode must come from the entries; going by the
    // total would open a count for a day that has nothing to list.
    api.days.insert(QStringLiteral("2026-03-14"),
                    {{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 5000}, {"income", 5000}}}});
    book.attach(*c);
    EXPECT_EQ(settledMode(), QStringLiteral("empty"));
    EXPECT_TRUE(book.count().isEmpty());
    EXPECT_TRUE(book.rows().isEmpty());
    EXPECT_EQ(book.empty().value("title").toString(), QStringLiteral("No cash movements on this day."));
    EXPECT_FALSE(book.caption().isEmpty());
}

TEST_F(CashBookScreenTest, TheCountedTextStaysAcrossDaysAndIsReadAgainstEachTotal)
{
    api.days.insert(
        QStringLiteral("2026-03-14"),
        {{"data", QJsonArray{entry("subscription", 150000, 1), entry("expense", -2500, 2)}},
         {"meta",
          QJsonObject{{"total", 147500}, {"expenses", 2500}, {"by_user", QJsonObject{{"1", 150000}, {"2", -2500}}}}}});
    // The total is 10 above that of the 14th, so the same counted text that matches there falls
    // short by 10 here. This reply has no breakdown by user.
    api.days.insert(QStringLiteral("2026-03-13"),
                    {{"data", QJsonArray{entry("dailyEntry", 147510, 1)}}, {"meta", QJsonObject{{"total", 147510}}}});
    // Only user 1 is known to the desk. User 2 appears in the reply without a row here, which
    // brings out the label made from the id.
    await(database->customUpdate(
        QStringLiteral("INSERT INTO users (id, name, phone, role) VALUES (1, 'Lina', '+963944000009', 'owner')"), {},
        {QStringLiteral("users")}));
    book.attach(*c);
    ASSERT_EQ(settledMode(), QStringLiteral("rows"));
    ASSERT_EQ(book.rows().size(), 2);
    // Typed with a thousands separator and still read as 147500, which is the day's 150000 less
    // the 2500 spent.
    book.setCountedText(QStringLiteral("147,500"));
    QVariantMap count = book.count();
    EXPECT_EQ(count.value("status").toMap().value("text").toString(), QStringLiteral("Matches — the box is right"));
    EXPECT_EQ(count.value("movements").toList().size(), 2);
    EXPECT_EQ(count.value("staff").toList().size(), 2);
    // The names are looked up in the local users apart from the book itself, so the staff lines
    // exist before their names do. The count is read again afterwards because the earlier map is a
    // copy.
    EXPECT_TRUE(spinUntil([&] { return c->read(reportLookupsProvider).hasValue(); }));
    EXPECT_EQ(book.count().value("staff").toList().first().toMap().value("label").toString(), QStringLiteral("Lina"));
    EXPECT_EQ(book.count().value("staff").toList().last().toMap().value("label").toString(), QStringLiteral("User 2"));

    book.previousDay();
    // Checks the request, the mode and the single row together, since the mode alone is also true
    // of the two rows of the day before the change.
    EXPECT_TRUE(spinUntil([&] {
        return !api.askedDays.isEmpty() && api.askedDays.last() == QLatin1String("2026-03-13")
               && book.mode() == QLatin1String("rows") && book.rows().size() == 1;
    }));
    // The text is kept just as typed, separator included; only its comparison changes with the
    // day.
    EXPECT_EQ(book.countedText(), QStringLiteral("147,500"));
    count = book.count();
    EXPECT_EQ(count.value("status").toMap().value("text").toString(), QStringLiteral("Short by SYP 10"));
    EXPECT_TRUE(count.value("movements").toList().isEmpty());
    EXPECT_TRUE(count.value("staff").toList().isEmpty());
}

// What the desk types in the counted field: a sign or letters leave the neutral prompt
// (an unreadable count is never an error); a figure past the largest amount names it.
TEST_F(CashBookScreenTest, ACountedFigureThatCannotBeComparedSaysSo)
{
    // A day with only an expense has a negative total, which the case of 0 below needs.
    api.days.insert(QStringLiteral("2026-03-14"),
                    {{"data", QJsonArray{entry("expense", -2500, 1)}}, {"meta", QJsonObject{{"total", -2500}}}});
    book.attach(*c);
    ASSERT_EQ(settledMode(), QStringLiteral("rows"));
    const QString prompt = QStringLiteral("Enter the counted amount to see the difference.");
    const QString largest = QStringLiteral("Enter an amount no larger than SYP 999,999,999,999.");
    // The first long figure still fits a signed 64-bit number and the second doesn't; both must
    // give the same message, so an overflow isn't taken for unreadable text. A typed 0 is a real
    // count: 0 - (-2500) = 2500 over.
    const struct {
        const char* typed;
        QString text;
    } cases[] = {
        {"-5000", prompt},
        {"abc", prompt},
        {"1234567890123456789", largest},
        {"12345678901234567890", largest},
        {"0", QStringLiteral("Over by SYP 2,500")},
    };
    // Each text replaces the one before in the same controller, so no message may linger from an
    // earlier case. Nothing is awaited, as the count is worked out when it is read.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        book.setCountedText(QString::fromLatin1(k.typed));
        EXPECT_EQ(book.count().value("status").toMap().value("text").toString(), k.text);
    }
}

}  // namespace
