// The notifications kept on the desk, on a temporary database, with a scripted server
// behind the app's real client operations (so its answers go through the real readers).
#include "app/database/sync_state.h"
#include "app/server/json_reading.h"
#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "app/sync/notifications/notifications.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <deque>
#include <variant>

using namespace korvane;
using db::DateTime;
using korvane::test::await;
using korvane::test::spinUntil;
using Data = QMap<QString, QString>;

namespace {

DateTime at(int day, int hour = 0, int minute = 0)
{
    return DateTime::fromMsUtc(
        QDateTime(QDate(2026, 11, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch());
}

QString iso(const DateTime& t)
{
    return t.toSqlText();
}

QJsonObject item(qint64 id, const DateTime& createdAt, std::optional<DateTime> readAt = std::nullopt,
                 QJsonValue data = QJsonObject())
{
    QJsonObject o{{"id", id},
                  {"type", "sync"},
                  {"title", QStringLiteral("n%1").arg(id)},
                  {"body", ""},
                  {"read_at", readAt ? QJsonValue(iso(*readAt)) : QJsonValue()},
                  {"created_at", iso(createdAt)}};
    if (!data.isUndefined()) o.insert("data", data);
    return o;
}

QJsonObject page(const QList<QJsonObject>& items, QJsonValue cursor = QJsonValue(), bool more = false)
{
    QJsonArray list;
    for (const QJsonObject& o : items) list.append(o);
    return {{"data", list}, {"meta", QJsonObject{{"next_cursor", cursor}, {"has_more", more}}}};
}

// Answers each request with the next scripted answer (an object or a failure) and notes
// what was asked.
class ScriptedServer : public server::ApiClient {
public:
    using Answer = std::variant<QJsonObject, server::ApiErrorCode>;
    std::deque<Answer> answers;
    QStringList requests;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody, server::Query query) override
    {
        QString line = QString::fromLatin1(method) + QLatin1Char(' ') + path;
        for (const auto& [k, v] : query) line += QLatin1Char(' ') + k + QLatin1Char('=') + v;
        requests << line;
        if (answers.empty()) co_return QJsonObject{{"data", QJsonObject()}};
        const Answer next = answers.front();
        answers.pop_front();
        if (const auto* code = std::get_if<server::ApiErrorCode>(&next)) throw server::ApiException(*code);
        co_return std::get<QJsonObject>(next);
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

class NotificationsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
        database->setDeviceClock([this] { return deviceNow; });
        repository = std::make_shared<sync::NotificationsRepository>(*database, api);
    }
    void TearDown() override { await(database->close()); }

    void putRow(qint64 id, const DateTime& createdAt, std::optional<DateTime> readAt = std::nullopt)
    {
        db::UserNotificationsCompanion c;
        c.id = id;
        c.type = QStringLiteral("sync");
        c.title = QStringLiteral("n%1").arg(id);
        c.body = QString();
        c.data = QStringLiteral("{}");
        c.readAt = readAt;
        c.createdAt = createdAt;
        await(database->insert(database->userNotifications(), c));
    }
    QList<db::UserNotificationRow> rows()
    {
        db::Query q;
        q.orderBy = QStringLiteral("created_at DESC, id DESC");
        return await(database->select(database->userNotifications(), q));
    }
    QList<qint64> ids()
    {
        QList<qint64> out;
        for (const auto& r : rows()) out << r.id;
        return out;
    }
    std::optional<db::UserNotificationRow> row(qint64 id)
    {
        for (const auto& r : rows())
            if (r.id == id) return r;
        return std::nullopt;
    }
    std::optional<QString> refreshedAt()
    {
        return await(db::readSyncStateValue(*database, sync::notificationsRefreshedAtKey));
    }

    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    DateTime deviceNow = at(20, 9);
    ScriptedServer api;
    std::shared_ptr<sync::NotificationsRepository> repository;
};

}  // namespace

// Local-only copies go, server rows are upserted with the server's read state (a null
// read_at clears a read mark made here), the page comes back for "Show more".
TEST_F(NotificationsStoreTest, RefreshReplacesLocalCopiesAndTakesTheServersReadState)
{
    putRow(-1'000, at(19));
    putRow(-2'000, at(1));
    putRow(5, at(10), at(11));  // read here, not yet on the server
    putRow(6, at(9));
    api.answers.push_back(page({item(7, at(12)), item(5, at(10)), item(6, at(9), at(15))}, "c-1", true));

    const server::NotificationsPage first = await(repository->refresh());

    EXPECT_EQ(api.requests, QStringList{"GET /notifications limit=50"});
    EXPECT_EQ(first.nextCursor, "c-1");
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(ids(), (QList<qint64>{7, 5, 6}));
    EXPECT_FALSE(row(5)->readAt.has_value());
    EXPECT_EQ(row(6)->readAt, at(15));
    EXPECT_EQ(row(7)->title, "n7");
    ASSERT_TRUE(refreshedAt().has_value());
    EXPECT_FALSE(DateTime::fromSqlText(*refreshedAt()).isBefore(at(17)));

    // An empty page still deletes every local copy and counts as a refresh.
    putRow(-3'000, at(20));
    api.answers.push_back(page({}));
    await(repository->refresh());
    EXPECT_EQ(ids(), (QList<qint64>{7, 5, 6}));
}

// However it fails, a refresh leaves the rows and the time of the last good refresh.
TEST_F(NotificationsStoreTest, AFailedOrUnreadableRefreshChangesNothing)
{
    putRow(-1'000, at(19));
    putRow(5, at(10), at(11));
    const QString before = QStringLiteral("2026-11-01T00:00:00.000Z");
    await(db::writeSyncStateValue(*database, sync::notificationsRefreshedAtKey, before));

    QJsonObject noTitle = item(8, at(12));
    noTitle.remove("title");
    QJsonObject textId = item(8, at(12));
    textId["id"] = "8";
    QJsonObject badTime = item(8, at(12));
    badTime["created_at"] = "yesterday";
    struct Case {
        const char* name;
        ScriptedServer::Answer answer;
    };
    const Case cases[] = {
        {"no network", server::ApiErrorCode::network},
        {"server error", server::ApiErrorCode::server},
        {"an item without title", page({item(5, at(10)), noTitle})},
        {"an id as text", page({item(5, at(10)), textId})},
        {"a time that does not read", page({item(5, at(10)), badTime})},
        {"data that is not a list", QJsonObject{{"data", QJsonObject()}}},
        {"has_more not a flag",
         QJsonObject{{"data", QJsonArray{item(5, at(10))}}, {"meta", QJsonObject{{"has_more", "yes"}}}}},
    };
    for (const Case& c : cases) {
        api.answers = {c.answer};
        EXPECT_ANY_THROW(await(repository->refresh())) << c.name;
        EXPECT_EQ(ids(), (QList<qint64>{-1'000, 5})) << c.name;
        EXPECT_EQ(row(5)->readAt, at(11)) << c.name;
        EXPECT_EQ(refreshedAt(), before) << c.name;
    }
}

// The desk keeps 50 rows: the newest by created_at, then by id, so on equal times the
// lower id goes first, a local copy (negative id) before a server row.
TEST_F(NotificationsStoreTest, KeepsTheFiftyNewest)
{
    struct Case {
        const char* name;
        int serverRows;                // ids 1..n, id i at minute i (id 1 the oldest)
        bool oldestTwoShareTheirTime;  // ids 1 and 2 at the same minute
        bool pushAtTheOldestTime;      // then a push message at id 1's time
        QList<qint64> gone;
        QList<qint64> kept;
    };
    const Case cases[] = {
        {"fifty", 50, false, false, {}, {1, 50}},
        {"fifty-one", 51, false, false, {1}, {2, 51}},
        {"fifty-one, tie", 51, true, false, {1}, {2, 51}},
        {"fifty and a push at the oldest time", 50, false, true, {-at(1, 0, 1).toMsSinceEpoch()}, {1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(database->deleteWhere(database->userNotifications()));
        QList<QJsonObject> items;
        for (int id = c.serverRows; id >= 1; --id) {
            const int minute = c.oldestTwoShareTheirTime && id == 1 ? 2 : id;
            items << item(id, at(1, 0, minute));
        }
        api.answers = {page(items)};
        await(repository->refresh());
        if (c.pushAtTheOldestTime) {
            deviceNow = at(1, 0, 1);
            frame::PushMessage m;
            m.title = QStringLiteral("Hello");
            await(repository->storePushMessage(m));
        }
        const QList<qint64> kept = ids();
        EXPECT_EQ(kept.size(), 50);
        for (qint64 id : c.gone) EXPECT_FALSE(kept.contains(id)) << id;
        for (qint64 id : c.kept) EXPECT_TRUE(kept.contains(id)) << id;
    }
}

// "data" is stored as a map of texts: nulls dropped, numbers and flags as text, and
// anything but an object as {}.
TEST_F(NotificationsStoreTest, DataIsStoredAsTexts)
{
    struct Case {
        const char* name;
        QJsonValue data;
        Data stored;
    };
    const Case cases[] = {
        {"numbers, nulls and flags", QJsonObject{{"member_id", 12}, {"x", QJsonValue()}, {"flag", true}},
         Data{{"member_id", "12"}, {"flag", "true"}}},
        {"texts", QJsonObject{{"route", "/members/m-1"}, {"ratio", 1.5}},
         Data{{"route", "/members/m-1"}, {"ratio", "1.5"}}},
        {"a list", QJsonArray{"member_id", 12}, Data{}},
        {"a text", QJsonValue("member_id=12"), Data{}},
        {"null", QJsonValue(), Data{}},
        {"absent", QJsonValue(QJsonValue::Undefined), Data{}},
    };
    for (const Case& c : cases) {
        api.answers = {page({item(3, at(5), std::nullopt, c.data)})};
        await(repository->refresh());
        ASSERT_TRUE(row(3).has_value()) << c.name;
        EXPECT_EQ(sync::decodeNotificationData(row(3)->data), c.stored) << c.name;
        // The reader and the normalizer agree: one reading of "data".
        EXPECT_EQ(
            server::UserNotification::fromJson(sync::normalizeNotificationJson(item(3, at(5), std::nullopt, c.data)))
                .data,
            c.stored)
            << c.name;
    }

    const std::pair<QString, Data> decoded[] = {
        {"{\"a\":null,\"b\":2,\"c\":\"x\"}", Data{{"b", "2"}, {"c", "x"}}},
        {"[1,2]", Data{}},
        {"\"text\"", Data{}},
        {"not json", Data{}},
        {"", Data{}},
    };
    for (const auto& [text, data] : decoded) EXPECT_EQ(sync::decodeNotificationData(text), data) << text.toStdString();
}

// A read mark is made here first; only server rows are sent, and whatever the server
// answers (an error or an answer that does not read) the mark stays and nothing escapes.
TEST_F(NotificationsStoreTest, MarkReadSendsOnlyServerRowsAndKeepsTheMark)
{
    QJsonObject unreadable{{"data", QJsonObject{{"id", "nine"}}}};
    struct Case {
        const char* name;
        std::optional<ScriptedServer::Answer> answer;
    };
    const Case cases[] = {
        {"accepted", QJsonObject{{"data", item(9, at(3), at(20, 9))}}},
        {"no network", server::ApiErrorCode::network},
        {"not found", server::ApiErrorCode::notFound},
        {"unreadable answer", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(database->deleteWhere(database->userNotifications()));
        putRow(-5'000, at(4));
        putRow(9, at(3));
        putRow(10, at(2), at(5));
        api.requests.clear();
        api.answers.clear();
        if (c.answer) api.answers = {*c.answer, *c.answer};

        await(repository->markRead(-5'000));
        EXPECT_TRUE(api.requests.isEmpty());
        EXPECT_EQ(row(-5'000)->readAt, deviceNow);

        EXPECT_NO_THROW(await(repository->markRead(9)));
        EXPECT_EQ(row(9)->readAt, deviceNow);
        // Already read: the first read time stays, the server still hears of it.
        EXPECT_NO_THROW(await(repository->markRead(10)));
        EXPECT_EQ(row(10)->readAt, at(5));
        EXPECT_EQ(api.requests, (QStringList{"PATCH /notifications/9/read", "PATCH /notifications/10/read"}));
    }
}

TEST_F(NotificationsStoreTest, MarkAllReadAlwaysTellsTheServer)
{
    putRow(-5'000, at(4));
    putRow(9, at(3));
    putRow(10, at(2), at(5));
    api.answers = {server::ApiErrorCode::network};
    EXPECT_NO_THROW(await(repository->markAllRead()));
    EXPECT_EQ(row(-5'000)->readAt, deviceNow);
    EXPECT_EQ(row(9)->readAt, deviceNow);
    EXPECT_EQ(row(10)->readAt, at(5));
    // Nothing unread here: the server may still hold unread ones.
    await(repository->markAllRead());
    EXPECT_EQ(api.requests, (QStringList{"POST /notifications/read-all", "POST /notifications/read-all"}));
}

TEST_F(NotificationsStoreTest, PushMessagesAreStoredAsLocalCopies)
{
    struct Case {
        const char* name;
        std::optional<QString> title;
        std::optional<QString> body;
        QVariantMap data;
        bool stored;
        QString type;
        QString storedTitle;
        QString storedBody;
        Data storedData;
    };
    const Case cases[] = {
        {"blank", QStringLiteral("  "), QStringLiteral("\n"), {}, false, {}, {}, {}, {}},
        {"nothing", std::nullopt, std::nullopt, {{"type", "sync"}}, false, {}, {}, {}, {}},
        {"body only", std::nullopt, QStringLiteral(" Sync soon "), {}, true, "unknown", "", "Sync soon", Data{}},
        {"empty type",
         QStringLiteral("Hi"),
         std::nullopt,
         {{"type", ""}},
         true,
         "unknown",
         "Hi",
         "",
         Data{{"type", ""}}},
        {"with route",
         QStringLiteral(" Payment "),
         QStringLiteral("Rami paid"),
         {{"type", "payment_recorded"},
          {"route", "/members/m-1"},
          {"payment_id", "p-1"},
          {"gym_id", 3},
          {"x", QVariant()}},
         true,
         "payment_recorded",
         "Payment",
         "Rami paid",
         Data{{"type", "payment_recorded"}, {"route", "/members/m-1"}, {"payment_id", "p-1"}, {"gym_id", "3"}}},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceNow = at(20, 9, ++minute);
        const qint64 id = -deviceNow.toMsSinceEpoch();
        frame::PushMessage m;
        m.title = c.title;
        m.body = c.body;
        m.data = c.data;
        await(repository->storePushMessage(m));
        const auto stored = row(id);
        ASSERT_EQ(stored.has_value(), c.stored);
        if (!stored) continue;
        EXPECT_EQ(stored->type, c.type);
        EXPECT_EQ(stored->title, c.storedTitle);
        EXPECT_EQ(stored->body, c.storedBody);
        EXPECT_EQ(sync::decodeNotificationData(stored->data), c.storedData);
        EXPECT_FALSE(stored->readAt.has_value());
        EXPECT_EQ(stored->createdAt, deviceNow);
    }
    EXPECT_EQ(rows().size(), 3);
    // A second message in the same millisecond is refused; the caller ignores that.
    frame::PushMessage again;
    again.title = QStringLiteral("Again");
    EXPECT_ANY_THROW(await(repository->storePushMessage(again)));
}

// The bell's count: the session's count while nothing was refreshed here, the larger of
// it and the local count; after the first refresh (here through the after-sync hook),
// the local count alone.
TEST(NotificationsBadge, SessionCountUntilTheFirstRefresh)
{
    QTemporaryDir dir;
    frame::ProviderContainer c({
        frame::overrideWith(
            frame::appDatabaseProvider,
            [&dir](frame::ProviderContainer&) { return db::AppDatabase::open(dir.filePath("db.sqlite")); }),
        frame::overrideWith(server::apiClientProvider,
                            [](frame::ProviderContainer&) { return std::make_unique<ScriptedServer>(); }),
        sync::notificationsBindings().front(),
    });
    frame::SessionNotifier& session = c.read(frame::sessionProvider);
    await(session.future());
    frame::SessionSnapshot signedIn;
    signedIn.notificationsUnread = 7;
    session.setData(signedIn);

    auto& badge = c.read(sync::unreadBadgeCountProvider);
    auto& local = c.read(sync::localUnreadCountProvider);
    auto& refreshed = c.read(sync::notificationsRefreshedProvider);
    ASSERT_TRUE(spinUntil([&] { return local.hasValue() && refreshed.hasValue(); }));
    EXPECT_EQ(local.value(), 0);
    EXPECT_EQ(badge.value(), 7);

    // More unread here than the session knew of: the larger count.
    auto& repository = c.read(sync::notificationsRepositoryProvider).repository();
    for (int i = 0; i < 9; ++i) {
        c.read(frame::appDatabaseProvider).setDeviceClock([i] { return at(20, 9, i); });
        frame::PushMessage m;
        m.body = QStringLiteral("Hello");
        await(repository.storePushMessage(m));
    }
    EXPECT_TRUE(spinUntil([&] { return badge.value() == 9; })) << badge.value();

    auto& server = dynamic_cast<ScriptedServer&>(c.read(server::apiClientProvider));
    server.answers = {page({item(3, at(3)), item(2, at(2)), item(1, at(1)), item(4, at(4), at(5))})};
    await(sync::afterSyncHook(c, sync::SyncResult::good()));
    EXPECT_EQ(server.requests, QStringList{"GET /notifications limit=50"});
    EXPECT_TRUE(spinUntil([&] { return badge.value() == 3 && refreshed.value(); })) << badge.value();

    // The session's count no longer counts once the table is fresh.
    signedIn.notificationsUnread = 12;
    session.setData(signedIn);
    EXPECT_EQ(badge.value(), 3);
    c.dispose();
}
