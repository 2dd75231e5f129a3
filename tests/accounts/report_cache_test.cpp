// The report loader (copy or request, by connection and answer), the cache entries and
// their pruning, and the report providers' keys, currency choices and kept values.
#include "app/accounts/data/report_cache.h"
#include "app/accounts/data/report_providers.h"
#include "app/database/sync_state.h"
#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::accounts;
using korvane::test::await;
using korvane::test::spinUntil;
using server::ApiErrorCode;
using server::ReportSummary;

namespace {

// The values from network to validation become thrown ApiExceptions. With unreadable the request
// itself succeeds, but "net" is text, so the failure arises when the model parses it.
enum class Answer { ok, network, server500, forbidden, validation, unreadable };

// Answers every report request as the test says and notes each one.
class FakeReportServer : public server::ApiClient {
public:
    Answer answer = Answer::ok;
    // The figure in a summary answer; tests change it to tell a new answer from a kept one.
    qint64 net = 700;
    // One line per request, noted before the answer is chosen, so requests that fail are counted
    // too.
    QStringList requests;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody, server::Query query) override
    {
        QStringList params;
        // Parameters are joined in the order they arrive and without escaping, so the expected
        // texts depend on the order the client adds them: "GET /reports/expiring?days=7".
        for (const auto& [k, v] : query) params << k + QLatin1Char('=') + v;
        requests << QString::fromLatin1(method) + QLatin1Char(' ') + path + QLatin1Char('?') + params.join('&');
        switch (answer) {
        case Answer::network:
            throw server::ApiException(ApiErrorCode::network);
        case Answer::server500:
            throw server::ApiException(ApiErrorCode::server, std::nullopt, {}, 500);
        case Answer::forbidden:
            throw server::ApiException(ApiErrorCode::forbidden, QStringLiteral("forbidden"), {}, 403);
        case Answer::validation:
            throw server::ApiException(ApiErrorCode::validationFailed, std::nullopt, {}, 422);
        case Answer::unreadable:
            co_return QJsonObject{{"data", QJsonObject{{"net", "lots"}}}};
        case Answer::ok:
            break;
        }
        if (path == QLatin1String("/reports/summary")) {
            // The answer has no currency. The loader test expects it to stay absent, while the
            // provider tests expect the asked currency to be filled in.
            co_return QJsonObject{{"data", QJsonObject{{"net", net}}}};
        }
        co_return QJsonObject{{"data", QJsonArray{}}};
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

// The "Z" or offset in the text is kept, so times written with different offsets still compare as
// the same instant.
QDateTime instant(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Copies prepared by the tests carry this time and fresh answers carry kNow, so the time alone
// shows where a result came from. The 250 ms in kNow also show whether milliseconds survive
// storage.
const QDateTime kSavedAt = instant("2026-03-10T08:00:00.000Z");
const QDateTime kNow = instant("2026-03-14T09:30:00.250Z");

class ReportDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath("desk.sqlite"));
        // The connection is read from the member at each call, so a test can change it after SetUp
        // without building a new repository. The clock stands still at kNow, which makes the time
        // of a saved answer exact.
        repository = std::make_shared<ReportsRepository>(
            api, *database, [this] { return online; }, [] { return kNow; });
    }

    // Loads the summary through the model's own toJson and fromJson. The key passed here has no
    // "reports.cache." prefix; the loader's entry is found in the table under the prefixed key,
    // which stored() and store() need in full.
    QCoro::Task<CachedReport<ReportSummary>> loadSummary()
    {
        std::function<QCoro::Task<ReportSummary>()> fetch = [this] {
            return api.summaryReport(QStringLiteral("SYP"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-14"));
        };
        std::function<QJsonObject(const ReportSummary&)> write = [](const ReportSummary& s) { return s.toJson(); };
        std::function<ReportSummary(const QJsonObject&)> read = [](const QJsonObject& o) {
            return ReportSummary::fromJson(o);
        };
        return loadCachedReport<ReportSummary>(QStringLiteral("summary:2026-03-01:2026-03-14:SYP"), fetch, write, read,
                                               repository);
    }

    // The database the code under test writes.
    db::AppDatabase& db() { return active ? *active : *database; }
    // These two reach the raw text of a row without the cache functions, so tests can plant
    // entries that are malformed and compare what is stored character by character.
    std::optional<QString> stored(const QString& key) { return await(db::readSyncStateValue(db(), key)); }
    void store(const QString& key, const QString& value) { await(db::writeSyncStateValue(db(), key, value)); }
    // Lists the cache rows alone, sorted by key, so a row such as device_id does not count and two
    // lists can be compared directly.
    QStringList cacheKeys()
    {
        QStringList keys;
        for (const auto& row : await(db().customSelect(
                 QStringLiteral("SELECT \"key\" FROM sync_state WHERE \"key\" LIKE 'reports.cache.%' ORDER BY 1"))))
            keys << std::get<QString>(row.at(0));
        return keys;
    }

    // Members are destroyed in reverse order: the repository goes before the server and database
    // it was built from, and the database goes before its folder is deleted. Keep this order when
    // adding members.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    FakeReportServer api;
    bool online = true;
    std::shared_ptr<ReportsRepository> repository;
    // Null in the plain fixture, where db() gives the database above; ReportProviders points it at
    // its container's database.
    db::AppDatabase* active = nullptr;
};

// One row of the table: the connection, the presence of a copy and the server's answer go in;
// whether a request was sent, where the result came from and the error are what is expected.
struct LoadCase {
    const char* name;
    bool online;
    bool copy;
    Answer answer;
    bool requested;
    std::optional<bool> fromCache;  // none: the load fails
    // When the load fails and this is empty, the failure must be something other than an
    // ApiException.
    std::optional<ApiErrorCode> error;
};

// Each case gets a new fixture, and with it its own database folder and empty request list.
class ReportLoader : public ReportDataFixture, public ::testing::WithParamInterface<LoadCase> {};

// Prepares the copy, the connection and the answer as the case says, loads once, then checks the
// request count before looking at the result or the failure.
TEST_P(ReportLoader, CopyOrRequestByConnectionAndAnswer)
{
    const LoadCase& k = GetParam();
    ReportSummary saved;
    // The copy differs from the fresh answer in both fields, -15000 against 700 and SYP against
    // none, so the two cannot be mistaken for each other.
    saved.net = -15000;
    saved.currency = QStringLiteral("SYP");
    if (k.copy) {
        await(writeReportCache(db(), QStringLiteral("summary:2026-03-01:2026-03-14:SYP"), saved.toJson(), kSavedAt));
    }
    online = k.online;
    api.answer = k.answer;

    std::optional<CachedReport<ReportSummary>> got;
    // The exception is kept instead of checked on the spot, so that the request count is verified
    // for failing loads too.
    std::exception_ptr failure;
    try {
        got = await(loadSummary());
    } catch (...) {
        failure = std::current_exception();
    }

    EXPECT_EQ(api.requests.size(), k.requested ? 1 : 0);
    if (!k.fromCache) {
        ASSERT_TRUE(failure);
        try {
            // Thrown again to sort it by type: an ApiException must carry the expected code, and
            // another standard exception is right only where the case names no code, as with the
            // unreadable answer.
            std::rethrow_exception(failure);
        } catch (const server::ApiException& e) {
            ASSERT_TRUE(k.error) << "unexpected " << e.what();
            EXPECT_EQ(e.code(), *k.error);
        } catch (const std::exception&) {
            EXPECT_FALSE(k.error) << "expected an ApiException";
        }
        return;
    }
    ASSERT_FALSE(failure);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->fromCache, *k.fromCache);
    if (got->fromCache) {
        EXPECT_EQ(got->data, saved);
        EXPECT_EQ(got->at, kSavedAt);
    } else {
        EXPECT_EQ(got->data.net, 700);
        EXPECT_EQ(got->data.currency, std::nullopt);
        EXPECT_EQ(got->at, kNow);
        // The fresh answer replaced the copy, time and all.
        const auto entry = await(readReportCache(db(), QStringLiteral("summary:2026-03-01:2026-03-14:SYP")));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->at, kNow);
        EXPECT_EQ(ReportSummary::fromJson(entry->data), got->data);
    }
}

// The rules in the table: offline with a copy sends nothing, but without one the server is still
// asked. A network failure or a 500 falls back to the copy, while 403, 422 and an unreadable
// answer are raised even when a copy exists. The names become part of the test names, so they must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportLoader,
    ::testing::Values(
        LoadCase{"OnlineCopyAnswered", true, true, Answer::ok, true, false, {}},
        LoadCase{"OnlineNoCopyAnswered", true, false, Answer::ok, true, false, {}},
        LoadCase{"OfflineCopySendsNothing", false, true, Answer::ok, false, true, {}},
        LoadCase{"OfflineCopyNetworkSendsNothing", false, true, Answer::network, false, true, {}},
        LoadCase{"OfflineNoCopyStillAsks", false, false, Answer::ok, true, false, {}},
        LoadCase{"OfflineNoCopyNetworkFails", false, false, Answer::network, true, {}, ApiErrorCode::network},
        LoadCase{"OnlineCopyNetworkGivesCopy", true, true, Answer::network, true, true, {}},
        LoadCase{"OnlineCopyServerErrorGivesCopy", true, true, Answer::server500, true, true, {}},
        LoadCase{"OnlineNoCopyNetworkFails", true, false, Answer::network, true, {}, ApiErrorCode::network},
        LoadCase{"OnlineNoCopyServerErrorFails", true, false, Answer::server500, true, {}, ApiErrorCode::server},
        LoadCase{"ForbiddenWithCopyIsForbidden", true, true, Answer::forbidden, true, {}, ApiErrorCode::forbidden},
        LoadCase{
            "ValidationWithCopyIsRaised", true, true, Answer::validation, true, {}, ApiErrorCode::validationFailed},
        LoadCase{"UnreadableAnswerWithCopyFails", true, true, Answer::unreadable, true, {}, {}},
        LoadCase{"UnreadableAnswerNoCopyFails", true, false, Answer::unreadable, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each bad entry must make the offline load ask the server, as if there were no copy; the server
// fails, so the load throws. The entry's text must be unchanged afterwards: it is passed over, not
// deleted.
TEST_F(ReportDataFixture, UnusableEntriesCountAsNoCopy)
{
    const QString key = QStringLiteral("reports.cache.summary:2026-03-01:2026-03-14:SYP");
    // The rows break one thing at a time: the syntax, the outer object, an absent "data", a "data"
    // that is a list, an "at" that is no date, a number or absent, and at last a field of the
    // wrong type.
    const char* entries[] = {
        "not json",
        "[1, 2]",
        R"({"at": "2026-03-10T08:00:00.000Z"})",
        R"({"at": "2026-03-10T08:00:00.000Z", "data": [1]})",
        R"({"at": "yesterday", "data": {"net": 5}})",
        R"({"at": 12, "data": {"net": 5}})",
        R"({"data": {"net": 5}})",
        R"({"at": "2026-03-10T08:00:00.000Z", "data": {"net": "five"}})",  // no longer the model's shape
    };
    online = false;
    api.answer = Answer::network;
    for (const char* entry : entries) {
        store(key, QString::fromUtf8(entry));
        // Cleared for each entry, so the count below is that entry's own request.
        api.requests.clear();
        EXPECT_THROW(await(loadSummary()), server::ApiException) << entry;
        EXPECT_EQ(api.requests.size(), 1) << entry;
        EXPECT_EQ(stored(key), QString::fromUtf8(entry)) << "left in place: " << entry;
    }
    // This entry is usable and checks the offset: 11:00 at +03:00 is 08:00 UTC, the same instant
    // as kSavedAt. The server would still fail, so a result can only come from the copy.
    store(key, QStringLiteral(R"({"at": "2026-03-10T11:00:00+03:00", "data": {"net": 5}})"));
    const auto copy = await(loadSummary());
    EXPECT_TRUE(copy.fromCache);
    EXPECT_EQ(copy.at, kSavedAt);
    EXPECT_EQ(copy.data.net, 5);
}

// 12:30 at +03:00 has to be stored as 09:30 with "Z" and ".250". The whole text is compared, so a
// change of layout shows here even if reading would still accept it.
TEST_F(ReportDataFixture, EntryTextHasTheTimeInUtcWithMilliseconds)
{
    await(writeReportCache(db(), QStringLiteral("expiring:7"), QJsonObject{{"items", QJsonArray{}}},
                           instant("2026-03-14T12:30:00.250+03:00")));
    EXPECT_EQ(stored(QStringLiteral("reports.cache.expiring:7")),
              QStringLiteral(R"({"at":"2026-03-14T09:30:00.250Z","data":{"items":[]}})"));
}

// Fills the cache to its limit of forty and then goes over it one entry at a time, checking which
// entry leaves. The order must follow the times inside the entries, not the order of writing or of
// keys.
TEST_F(ReportDataFixture, PruningKeepsTheNewestFortyAndDropsUnreadableTimesFirst)
{
    // A row outside the cache's prefix, in the same table; it must still be there after the
    // pruning.
    store(QStringLiteral("device_id"), QStringLiteral("desk-1"));
    const QDateTime base = instant("2026-01-01T00:00:00.000Z");
    // 39 entries, the oldest written last, and one whose value is not JSON: 40 in all.
    for (int i = 38; i >= 0; --i) {
        // The time is hour i + 1 after the base: k38, written first, gets hour 39, and k00,
        // written last, gets hour 1 and is the oldest.
        await(writeReportCache(db(), QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QJsonObject{},
                               base.addSecs(3600 * (i + 1))));
    }
    store(QStringLiteral("reports.cache.broken"), QStringLiteral("{not json"));
    // At exactly forty nothing is removed, not even the broken entry; pruning begins with the
    // first one too many.
    await(pruneReportCache(db()));
    EXPECT_EQ(cacheKeys().size(), 40) << "forty stay";

    // The 41st: the entry that does not read goes, whatever its place.
    await(writeReportCache(db(), QStringLiteral("k39"), QJsonObject{}, base.addSecs(3600 * 40)));
    // No prune call stands between the write and this count, so the write itself has to bring 41
    // back to 40.
    QStringList keys = cacheKeys();
    EXPECT_EQ(keys.size(), 40);
    EXPECT_FALSE(keys.contains(QStringLiteral("reports.cache.broken")));

    // The next: the oldest "at" goes, though it was written last of the first 39.
    await(writeReportCache(db(), QStringLiteral("k40"), QJsonObject{}, base.addSecs(3600 * 41)));
    keys = cacheKeys();
    EXPECT_EQ(keys.size(), 40);
    EXPECT_FALSE(keys.contains(QStringLiteral("reports.cache.k00")));
    EXPECT_TRUE(keys.contains(QStringLiteral("reports.cache.k01")));
    EXPECT_TRUE(keys.contains(QStringLiteral("reports.cache.k40")));
    EXPECT_EQ(stored(QStringLiteral("device_id")), QStringLiteral("desk-1"));

    // Rewriting a key that is already there adds nothing and removes nothing.
    await(writeReportCache(db(), QStringLiteral("k01"), QJsonObject{}, base.addSecs(3600 * 42)));
    // k01 was the oldest entry left and now has the newest time, hour 42, yet the keys must be the
    // same as before.
    EXPECT_EQ(cacheKeys(), keys);
}

// A list is stored as an object with its rows under "items", since an entry whose "data" is a bare
// list counts as unusable. An empty report must be saved that way too, or the offline load would
// find no copy and ask the server.
TEST_F(ReportDataFixture, EmptyListReportRoundTrips)
{
    std::function<QCoro::Task<QList<server::ReportMember>>()> fetch = [this] { return api.expiringMembersReport(); };
    std::function<QJsonObject(const server::ReportMember&)> write = [](const server::ReportMember& m) {
        return m.toJson();
    };
    std::function<server::ReportMember(const QJsonObject&)> read = [](const QJsonObject& o) {
        return server::ReportMember::fromJson(o);
    };
    const auto fresh =
        await(loadCachedReportList<server::ReportMember>(QStringLiteral("expiring:7"), fetch, write, read, repository));
    EXPECT_TRUE(fresh.data.isEmpty());
    const auto entry = QJsonDocument::fromJson(stored(QStringLiteral("reports.cache.expiring:7")).value().toUtf8());
    EXPECT_EQ(entry.object().value("data").toObject(), (QJsonObject{{"items", QJsonArray{}}}));

    online = false;
    const auto copy =
        await(loadCachedReportList<server::ReportMember>(QStringLiteral("expiring:7"), fetch, write, read, repository));
    EXPECT_TRUE(copy.fromCache);
    EXPECT_TRUE(copy.data.isEmpty());
    // Still the one request of the first load: the offline load was served from the copy.
    EXPECT_EQ(api.requests.size(), 1);

    // Rows that are not objects make the copy unusable; a missing "items" is no rows.
    store(QStringLiteral("reports.cache.expiring:7"),
          QStringLiteral(R"({"at": "2026-03-10T08:00:00Z", "data": {"items": [7]}})"));
    // With this answer an unusable copy ends in an exception. Left at ok, the server would return
    // an empty list, and the load would succeed without showing that the copy was rejected.
    api.answer = Answer::network;
    EXPECT_THROW(
        await(loadCachedReportList<server::ReportMember>(QStringLiteral("expiring:7"), fetch, write, read, repository)),
        server::ApiException);
    // The server still fails here, so the empty result can only come from the copy.
    store(QStringLiteral("reports.cache.expiring:7"), QStringLiteral(R"({"at": "2026-03-10T08:00:00Z", "data": {}})"));
    EXPECT_TRUE(
        await(loadCachedReportList<server::ReportMember>(QStringLiteral("expiring:7"), fetch, write, read, repository))
            .data.isEmpty());
}

// ---- The providers ----------------------------------------------------------------

class ReportProviders : public ReportDataFixture {
protected:
    // Runs the real report providers in a container whose server, database, clock, gym context and
    // gym currency are replaced. With kNow and Damascus time, today is 14 March 2026, which the
    // expected keys and requests rely on.
    void SetUp() override
    {
        // The base set-up checks the temporary folder, where the container's app.sqlite is then
        // opened. The base's own desk.sqlite is a second database, which the providers do not use.
        ReportDataFixture::SetUp();
        const frame::GymContext gym(QStringLiteral("en"), frame::DigitSetting{}, QStringLiteral("Asia/Damascus"));
        auto gymCurrency = std::make_shared<QString>(QStringLiteral("SYP"));
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWith(server::apiClientProvider,
                                [this](frame::ProviderContainer&) { return std::make_unique<ForwardingApi>(api); }),
            frame::overrideWithObject(frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath("app.sqlite"))),
            frame::overrideWith(
                deviceClockProvider,
                [](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([] { return kNow; }); }),
            frame::overrideWith(frame::gymContextProvider,
                                [gym](frame::ProviderContainer&) {
                                    return std::make_unique<frame::Computed<frame::GymContext>>(
                                        [gym] { return gym; }, std::initializer_list<frame::Notifier*>{});
                                }),
            frame::overrideWith(frame::gymCurrencyProvider, [gymCurrency](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<QString>>([gymCurrency] { return *gymCurrency; },
                                                                  std::initializer_list<frame::Notifier*>{});
            })});
        // From here on the helpers that read and write rows work on the database the providers
        // use.
        active = &c->read(frame::appDatabaseProvider);
    }
    // Disposes the container while the fake server and the database folder still exist.
    void TearDown() override { c->dispose(); }

    // The container takes ownership of the client it is given, so it gets this wrapper; the
    // fixture keeps the fake itself, to set answers and read requests. The wrapped client must
    // outlive the container.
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

    // Reading the provider starts its first load; this waits until loading has ended, whether with
    // data or an error. On a timeout the test is marked as failed but goes on. The returned state
    // belongs to the container and shows later reloads as well.
    template <typename T>
    ReportState<T>& loaded(const frame::Provider<ReportState<T>>& p)
    {
        auto& state = c->read(p);
        EXPECT_TRUE(spinUntil([&] { return !state.isLoading(); }));
        return state;
    }

    std::unique_ptr<frame::ProviderContainer> c;
};

// Loads each provider for the first time and expects exactly one request and one stored entry. The
// key has to carry the values that shape the answer, or two different reports would share a copy.
TEST_F(ReportProviders, EachReportIsCachedUnderItsKey)
{
    struct Case {
        std::function<void()> load;
        const char* key;
        const char* request;
    };
    // The default period runs from the first of the month to today, 2026-03-01 to 2026-03-14. For
    // the guests the key "2026-03:4:SYP" stands for month=2026-03, min=4 and currency=SYP; the
    // custom prices have no currency in either the request or the key.
    const Case cases[] = {
        {[&] { loaded(revenueSummaryProvider); }, "reports.cache.summary:2026-03-01:2026-03-14:SYP",
         "GET /reports/summary?from=2026-03-01&to=2026-03-14&currency=SYP"},
        {[&] { loaded(revenueProvider); }, "reports.cache.revenue:day:2026-03-01:2026-03-14:SYP",
         "GET /reports/revenue?granularity=day&from=2026-03-01&to=2026-03-14&currency=SYP"},
        {[&] { loaded(cashBookProvider); }, "reports.cache.cash-book:2026-03-14:SYP",
         "GET /reports/cash-book?date=2026-03-14&currency=SYP"},
        {[&] { loaded(customPricesProvider); }, "reports.cache.custom-prices:2026-03-01:2026-03-14",
         "GET /reports/custom-prices?from=2026-03-01&to=2026-03-14"},
        {[&] { loaded(expiringMembersProvider); }, "reports.cache.expiring:7", "GET /reports/expiring?days=7"},
        {[&] { loaded(inactiveMembersProvider); }, "reports.cache.inactive:14", "GET /reports/inactive?days=14"},
        {[&] { loaded(frequentGuestsProvider); }, "reports.cache.guests:2026-03:4:SYP",
         "GET /reports/frequent-guests?month=2026-03&min=4&currency=SYP"},
    };
    for (const Case& k : cases) {
        api.requests.clear();
        k.load();
        EXPECT_EQ(api.requests, QStringList{QString::fromLatin1(k.request)});
        EXPECT_TRUE(stored(QString::fromLatin1(k.key))) << k.key;
    }
    // Seven loads must leave seven keys, so no report has overwritten another's entry.
    EXPECT_EQ(cacheKeys().size(), 7);
}

TEST_F(ReportProviders, TheConnectionIsAskedAtEachLoadAndUnknownCountsAsOnline)
{
    ReportSummary saved;
    saved.net = 5;
    await(writeReportCache(db(), QStringLiteral("summary:2026-03-01:2026-03-14:SYP"), saved.toJson(), kSavedAt));
    // This name hides the fixture's own flag, which serves the base repository; the providers take
    // the connection from this notifier.
    auto& online = c->read(sync::onlineProvider);
    online.setState(false);
    auto& summary = loaded(revenueSummaryProvider);
    EXPECT_TRUE(api.requests.isEmpty());
    EXPECT_TRUE(summary.value().fromCache);
    EXPECT_EQ(summary.value().data.net, 5);

    // A change of connection alone does not reload; the next load reads it.
    online.setState(std::nullopt);
    EXPECT_FALSE(summary.isLoading());
    // The connection is now unknown. Although a copy with net 5 exists, the load must send a
    // request and take 700 from the answer.
    await(refreshReport(*c, revenueSummaryProvider));
    EXPECT_EQ(api.requests.size(), 1);
    EXPECT_FALSE(summary.value().fromCache);
    EXPECT_EQ(summary.value().data.net, 700);
}

TEST_F(ReportProviders, InputsReloadUnderTheirNewKeys)
{
    auto& summary = loaded(revenueSummaryProvider);
    auto& revenue = loaded(revenueProvider);
    EXPECT_EQ(summary.value().data.currency, QStringLiteral("SYP")) << "the asked currency fills a missing one";

    api.requests.clear();
    c->read(chosenReportCurrencyProvider).setState(QStringLiteral("USD"));
    // The dates are given in reverse, and the keys below start with the earlier one, so the period
    // puts them in order. The longer span also changes the revenue series from days to months.
    c->read(reportPeriodProvider).setCustom(QDate(2026, 3, 14), QDate(2025, 12, 1));
    EXPECT_TRUE(spinUntil([&] { return !summary.isLoading() && !revenue.isLoading(); }));
    // Two reports depend on both changes; loading once per change would make four requests.
    EXPECT_EQ(api.requests.size(), 2) << "changes within one turn load once: " << api.requests.join(", ").toStdString();
    EXPECT_TRUE(stored(QStringLiteral("reports.cache.summary:2025-12-01:2026-03-14:USD")));
    EXPECT_TRUE(stored(QStringLiteral("reports.cache.revenue:month:2025-12-01:2026-03-14:USD")));
    EXPECT_EQ(summary.value().data.currency, QStringLiteral("USD"));
}

TEST_F(ReportProviders, AFailedReloadKeepsTheFigures)
{
    auto& summary = loaded(revenueSummaryProvider);
    ASSERT_TRUE(summary.hasValue());
    api.answer = Answer::forbidden;
    // This figure is not sent while the answer is forbidden; it appears after the recovery below
    // and shows that the old 700 was then replaced.
    api.net = 1;
    summary.invalidate();
    EXPECT_TRUE(summary.isLoading());
    EXPECT_EQ(summary.value().data.net, 700) << "kept while reloading";
    // The refresh itself does not throw when the load fails. The failure shows in the phase, next
    // to the kept value, and future() still raises it.
    await(refreshReport(*c, revenueSummaryProvider));
    EXPECT_EQ(summary.phase(), SummaryReportState::Phase::Error);
    ASSERT_TRUE(summary.hasValue());
    EXPECT_EQ(summary.value().data.net, 700);
    EXPECT_THROW(await(summary.future()), server::ApiException);

    api.answer = Answer::ok;
    await(refreshReport(*c, revenueSummaryProvider));
    EXPECT_EQ(summary.phase(), SummaryReportState::Phase::Data);
    EXPECT_EQ(summary.value().data.net, 1);
    EXPECT_FALSE(summary.error());
}

// A refresh must load the summary and the series once each, not once for the period's new anchor
// and again for the reload.
TEST_F(ReportProviders, RefreshAccountsReanchorsThePeriodAndReloads)
{
    auto& summary = loaded(revenueSummaryProvider);
    auto& revenue = loaded(revenueProvider);
    api.requests.clear();
    await(refreshAccounts(*c));
    // The series is waited for separately, because it may still be loading when refreshAccounts
    // returns.
    EXPECT_TRUE(spinUntil([&] { return !revenue.isLoading(); }));
    EXPECT_EQ(api.requests.filter("/reports/summary").size(), 1);
    EXPECT_EQ(api.requests.filter("/reports/revenue").size(), 1);

    // A single day asks for no series: neither when chosen nor on a refresh.
    api.requests.clear();
    c->read(reportPeriodProvider).setKind(ReportPeriodKind::today);
    EXPECT_TRUE(spinUntil([&] { return !summary.isLoading() && !revenue.isLoading(); }));
    await(refreshAccounts(*c));
    EXPECT_TRUE(spinUntil([&] { return !summary.isLoading() && !revenue.isLoading(); }));
    // One summary request comes from choosing the day and one from the refresh.
    EXPECT_EQ(api.requests.filter("/reports/summary").size(), 2);
    EXPECT_EQ(api.requests.filter("/reports/revenue").size(), 0) << api.requests.join(", ").toStdString();
}

TEST_F(ReportProviders, CurrencyChoicesPutTheGymFirstThenTheRestOnceInOrder)
{
    // The rows cover four tables and the awkward values: "usd" beside "USD" must give one choice,
    // and NULL and an empty text must give none.
    const char* inserts[] = {
        "INSERT INTO payments(id, amount, currency, paid_at, performed_by) VALUES('p1', 1, 'usd', 'x', 1)",
        "INSERT INTO payments(id, amount, currency, paid_at, performed_by) VALUES('p2', 1, NULL, 'x', 1)",
        "INSERT INTO expenses(id, amount, category, currency, spent_at, performed_by) VALUES('e1', 1, 'c', 'USD', "
        "'x', 1)",
        "INSERT INTO daily_entries(id, plan_id, amount, currency, entered_at, performed_by) VALUES('d1', 1, 1, 'EUR', "
        "'x', 1)",
        "INSERT INTO plans(id, name, type, duration_days, price, currency, deleted_at) VALUES(1, 'p', 'daily', 1, 1, "
        "'SYP', 'x')",
        "INSERT INTO plans(id, name, type, duration_days, price, currency) VALUES(2, 'q', 'daily', 1, 1, '')",
    };
    for (const char* sql : inserts) {
        await(db().customUpdate(QString::fromLatin1(sql), {}, {}));
    }
    EXPECT_EQ(await(collectReportCurrencies(db(), QStringLiteral("SYP"))), (QStringList{"SYP", "EUR", "USD"}));
    // With "eur" as the gym's currency, SYP can come only from the deleted plan, so deleted plans
    // count too. The gym's currency is put in upper case and not repeated for the EUR entry; the
    // others follow alphabetically.
    EXPECT_EQ(await(collectReportCurrencies(db(), QStringLiteral("eur"))), (QStringList{"EUR", "SYP", "USD"}));
    auto& choices = loaded(currenciesProvider);
    EXPECT_EQ(choices.value(), (QStringList{"SYP", "EUR", "USD"}));
    // Until a currency is chosen the gym's own applies; a choice then takes its place.
    EXPECT_EQ(c->read(reportCurrencyProvider).value(), "SYP");
    c->read(chosenReportCurrencyProvider).setState(QStringLiteral("EUR"));
    EXPECT_EQ(c->read(reportCurrencyProvider).value(), "EUR");
}

// Both rows have deleted_at set, and the user is inactive as well. The lookups must still give
// their names for ids 3 and 9, so figures that refer to them can be labelled.
TEST_F(ReportProviders, LookupsKeepDeletedNames)
{
    await(db().customUpdate(
        QStringLiteral("INSERT INTO users(id, name, phone, role, is_active, deleted_at) VALUES(3, 'Gone', '+1', "
                       "'staff', 0, 'x')"),
        {}, {}));
    await(db().customUpdate(
        QStringLiteral("INSERT INTO plans(id, name, type, duration_days, price, deleted_at) VALUES(9, 'Old', 'daily', "
                       "1, 1, 'x')"),
        {}, {}));
    const ReportLookups lookups = await(c->read(reportLookupsProvider).future());
    EXPECT_EQ(lookups.userNames.value(3), "Gone");
    EXPECT_EQ(lookups.planNames.value(9), "Old");
}

}  // namespace
