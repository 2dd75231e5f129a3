// A desk built as the app builds it, signed in to the development server with a gym of
// a few thousand members, kept busy for a while: the members list open and reloading,
// a second device editing members, sync passes every few hundred milliseconds with a
// server clock that keeps moving, check-ins, name searches, and members created and
// deleted at the desk. Each service is taken from its provider at call time, as the
// screens do, so a holder that makes its object again under a running call shows here
// (under AddressSanitizer as a use after free).
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/members_list.h"
#include "app/root/service_bindings.h"
#include "app/server/api_client.h"
#include "app/server/secure_store.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/core/sync_providers.h"
#include "app/sync/engine/push_pass.h"
#include "app/sync/engine/sync_bindings.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QDeadlineTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::await;

namespace {

// The busy part of the run; start-up and the final sync come on top. Bounded by the
// clock, not by a number of rounds: a sanitizer build runs everything slower.
constexpr auto kSoakTime = 45s;
constexpr int kMembers = 3000;
// Every third member has a subscription; of those, every fourth one has ended.
constexpr int kSubscriptionEvery = 3;

constexpr auto kSyncEvery = 300ms;
constexpr auto kRemoteEditEvery = 250ms;
constexpr auto kCheckinEvery = 150ms;
constexpr auto kSearchEvery = 200ms;
constexpr auto kCreateOrDeleteEvery = 1200ms;

const QString kOwnerPhone = QStringLiteral("+963944000001");
const QString kOwnerPassword = QStringLiteral("owner-pass-1");

template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

QString seededId(int i)
{
    return QStringLiteral("seed-%1").arg(i, 4, 10, QLatin1Char('0'));
}
// The server numbers seeded members in order, from 1001.
QString seededNumber(int i)
{
    return QString::number(1001 + i);
}

// A gym of kMembers members with Arabic names and their own phones, and some subscriptions.
devserver::DevConfig bigGym()
{
    devserver::DevConfig config;
    config.gym.name = "Soak Gym";
    config.gym.slug = "soak-gym";
    config.users.push_back({"Owner", kOwnerPhone.toStdString(), "owner",
                            devserver::hashPassword(kOwnerPassword.toStdString(), 1000), false});
    config.seeds.push_back(
        {"plans",
         {{"id", "1"}, {"name", "Monthly"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "25000"}}});
    static const char* const first[] = {"رامي", "هدى", "سارة", "عمر", "لينا", "نور", "خالد", "ريم", "يوسف", "مريم"};
    static const char* const family[] = {"الأحمد", "الخطيب", "الحلبي", "الشامي", "النجار", "العلي", "السيد"};
    for (int i = 0; i < kMembers; ++i) {
        const std::string id = seededId(i).toStdString();
        char phone[32];
        std::snprintf(phone, sizeof phone, "+96394470%04d", i);
        const std::string name = std::string(first[i % 10]) + " " + first[(i / 10) % 10] + " " + family[(i / 100) % 7];
        config.seeds.push_back({"members", {{"id", id}, {"name", name}, {"phone", phone}, {"joined_at", "now-90d"}}});
        if (i % kSubscriptionEvery == 0) {
            const bool ended = (i / kSubscriptionEvery) % 4 == 0;
            config.seeds.push_back({"subscriptions",
                                    {{"id", "sub-" + id},
                                     {"member_id", id},
                                     {"plan_id", "1"},
                                     {"price_paid", "25000"},
                                     {"list_price", "25000"},
                                     {"starts_at", ended ? "now-40d" : "now-5d"},
                                     {"ends_at", ended ? "now-10d" : "now+25d"}}});
        }
    }
    return config;
}

// The signed-in app as app_startup.cpp and service_bindings.cpp put it together, with the
// secure store in memory and the server's address given.
std::unique_ptr<frame::ProviderContainer> appContainer(int port, test::FakeSecureStore& secure)
{
    auto prefs = await(frame::PreferencesStore::open());
    settings::DeploymentSettings deployment;
    deployment.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
    deployment.webBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    std::vector<frame::ProviderOverride> o;
    o.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)));
    o.push_back(
        frame::overrideWithValue(frame::platformInfoProvider, frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-1"}));
    for (auto& b : frame::startupBindings()) o.push_back(std::move(b));
    for (auto& b : root::appServiceBindings()) o.push_back(std::move(b));
    o.push_back(frame::overrideWith(server::secureStoreProvider, [&secure](frame::ProviderContainer&) {
        return std::unique_ptr<server::SecureStore>(std::make_unique<korvane::test::ForwardingStore>(secure));
    }));
    o.push_back(frame::overrideWithValue(settings::deploymentSettingsProvider, deployment));
    return std::make_unique<frame::ProviderContainer>(std::move(o));
}

// What the busy part did, and what went wrong in it.
struct Tally {
    int syncTicks = 0;
    int clockMoves = 0;
    int remoteEdits = 0;
    int checkins = 0;
    int searches = 0;
    int created = 0;
    int deleted = 0;
    QStringList failures;
};

class DeskSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath(QStringLiteral("desk")));
        qputenv("KORVANE_PROFILE_DIR", dir.filePath(QStringLiteral("desk")).toLocal8Bit());
        const std::string serverFile = dir.filePath(QStringLiteral("dev.sqlite")).toStdString();
        server = std::make_unique<devserver::DevServer>(bigGym(), serverFile);
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });
    }

    void TearDown() override
    {
        if (c) {
            c->read(frame::syncSchedulerProvider).stop();
            sync::SyncEngine& engine = c->read(sync::syncEngineInstanceProvider);
            test::spinUntil([&] { return !engine.isRunning(); }, 30000);
            test::spinFor(300);  // the after-sync work of the last pass
            await(c->read(frame::appDatabaseProvider).close());
            c.reset();
            test::spinFor(20);
        }
        remote.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        qunsetenv("KORVANE_PROFILE_DIR");
    }

    db::AppDatabase& database() { return c->read(frame::appDatabaseProvider); }

    qint64 scalar(const QString& sql)
    {
        const QList<db::ResultRow> rows = await(database().customSelect(sql));
        const db::SqlValue v = rows.value(0).value(u"c0");
        const auto* n = std::get_if<qint64>(&v);
        return n ? *n : -1;
    }

    // The second device: its own client and sign-in, with another device id.
    void openRemote()
    {
        server::ApiClientConfig config;
        config.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        config.deviceId = [] { return ready(QStringLiteral("desk-2")); };
        config.appVersion = QStringLiteral("1.0.0");
        config.languageCode = [] { return QStringLiteral("ar"); };
        config.token = [this] { return ready(remoteToken); };
        config.onUnauthorized = [] {};
        remote = std::make_unique<server::HttpApiClient>(std::move(config));
        const server::DeviceInfo info{QStringLiteral("desk-2"), QStringLiteral("DESK-2"), QStringLiteral("windows"),
                                      QStringLiteral("1.0.0")};
        const server::LoginResponse login = await(remote->login(info, kOwnerPassword, kOwnerPhone));
        remoteToken = login.token;
        remoteUser = login.user.id;
    }

    // ---- the actors of the busy part; each runs until the deadline -------------------

    template <typename F>
    QCoro::Task<void> step(const char* actor, F body)
    {
        try {
            co_await body();
        } catch (const std::exception& e) {
            tally.failures << QStringLiteral("%1: %2").arg(QLatin1String(actor), QString::fromUtf8(e.what()));
        } catch (...) {
            tally.failures << QStringLiteral("%1: unknown exception").arg(QLatin1String(actor));
        }
    }

    // A sync pass every few hundred milliseconds through the scheduler, as the app asks
    // for one. Before each, the server clock's offset moves by a few milliseconds, stored
    // the way a pass stores it; the pass itself then stores the real one again.
    QCoro::Task<void> syncing(QDeadlineTimer deadline)
    {
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(kSyncEvery);
            co_await step("sync", [this]() -> QCoro::Task<void> {
                const QDateTime deviceNow = QDateTime::currentDateTimeUtc();
                const qint64 driftMs = 20 + 3 * (tally.syncTicks % 10);
                co_await sync::storeServerOffset(database(), deviceNow.addMSecs(driftMs), deviceNow);
                c->read(frame::syncNowProvider)();
                ++tally.syncTicks;
            });
        }
    }

    // The second device renames seeded members and pushes each edit at once.
    QCoro::Task<void> remoteEdits(QDeadlineTimer deadline)
    {
        std::mt19937 rng(7);
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(kRemoteEditEvery);
            co_await step("remote edit", [this, &rng]() -> QCoro::Task<void> {
                const QString id = seededId(int(rng() % kMembers));
                const QString name = QStringLiteral("عضو معدّل %1").arg(tally.remoteEdits + 1);
                server::SyncOp op;
                op.opId = QUuid::createUuid().toString(QUuid::WithoutBraces);
                op.type = QStringLiteral("member.update");
                op.deviceTime = QDateTime::currentDateTimeUtc();
                op.performedBy = remoteUser;
                op.payload = QJsonObject{{"id", id}, {"name", name}};
                const QString device = QStringLiteral("desk-2");
                const QList<server::SyncOp> ops{op};
                const server::PushResponse answer = co_await remote->pushOps(device, ops, op.deviceTime);
                if (answer.results.size() != 1 || answer.results[0].status != server::OpStatus::applied) {
                    throw std::runtime_error("the server did not apply the edit of " + id.toStdString());
                }
                remoteNames.insert(id, name);
                ++tally.remoteEdits;
            });
        }
    }

    // Check-ins at the door by member id and by membership number.
    QCoro::Task<void> checkins(QDeadlineTimer deadline)
    {
        std::mt19937 rng(11);
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(kCheckinEvery);
            co_await step("check-in", [this, &rng]() -> QCoro::Task<void> {
                const int i = int(rng() % kMembers);
                const QString code = tally.checkins % 2 ? seededNumber(i) : seededId(i);
                const members::CheckinOutcome outcome =
                    co_await c->read(members::checkinServiceProvider).service().checkIn(code, db::CheckinMethod::qr);
                if (!outcome.member || outcome.member->member.id != seededId(i)) {
                    throw std::runtime_error("code " + code.toStdString() + " found no member");
                }
                ++tally.checkins;
            });
        }
    }

    // The check-in screen's name search (a fresh list, then the filter), and the members
    // list's search box.
    QCoro::Task<void> searches(QDeadlineTimer deadline, membersviews::MembersListController& list)
    {
        std::mt19937 rng(13);
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(kSearchEvery);
            co_await step("search", [this, &rng, &list]() -> QCoro::Task<void> {
                const QList<members::MemberListItem> items =
                    co_await c->read(members::membersRepositoryProvider).repository().loadList();
                if (items.isEmpty()) throw std::runtime_error("the loaded list is empty");
                const members::MemberListItem& wanted = items.at(qsizetype(rng() % items.size()));
                const QList<members::MemberListItem> hits =
                    members::filterMembers(items, members::MembersFilter{}.withQuery(wanted.name()));
                const bool found = std::any_of(hits.begin(), hits.end(), [&](const members::MemberListItem& h) {
                    return h.id() == wanted.id();
                });
                if (!found) throw std::runtime_error("the search for a listed name missed it");
                list.setQuery(tally.searches % 3 == 2 ? QString() : wanted.name().left(4));
                ++tally.searches;
            });
        }
    }

    // New members at the desk (sent with the next pass), and members made here deleted
    // again once the server has numbered them.
    QCoro::Task<void> createsAndDeletes(QDeadlineTimer deadline)
    {
        bool create = true;
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(kCreateOrDeleteEvery);
            co_await step(create ? "create" : "delete", [this, create]() -> QCoro::Task<void> {
                members::MembersRepository& repo = c->read(members::membersRepositoryProvider).repository();
                if (create) {
                    members::MemberEditInput in;
                    in.name = QStringLiteral("زائر جديد %1").arg(tally.created + 1);
                    in.phone = QStringLiteral("+96393380%1").arg(tally.created, 4, 10, QLatin1Char('0'));
                    createdIds << co_await repo.create(in);
                    ++tally.created;
                    co_return;
                }
                for (const QString& id : createdIds) {
                    if (deletedIds.contains(id)) continue;
                    const QString sql = QStringLiteral("SELECT is_provisional_number AS c0 FROM members WHERE id = ?");
                    const QList<db::SqlValue> args{db::SqlValue(id)};
                    const QList<db::ResultRow> rows = co_await database().customSelect(sql, args);
                    const db::SqlValue provisional = rows.value(0).value(u"c0");
                    const auto* p = std::get_if<qint64>(&provisional);
                    if (!p || *p != 0) continue;
                    if (co_await c->read(members::membersRepositoryProvider).repository().hasPendingOps(id)) continue;
                    co_await c->read(members::membersRepositoryProvider).repository().deleteMember(id);
                    deletedIds.insert(id);
                    ++tally.deleted;
                    co_return;
                }
            });
            create = !create;
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    test::FakeSecureStore secure;
    std::unique_ptr<frame::ProviderContainer> c;
    std::unique_ptr<server::HttpApiClient> remote;
    std::optional<QString> remoteToken;
    qint64 remoteUser = 0;

    Tally tally;
    QHash<QString, QString> remoteNames;  // the last name the second device gave each member
    QStringList createdIds;
    QSet<QString> deletedIds;
};

TEST_F(DeskSoak, AnOpenMembersListSurvivesSyncEditsCheckinsAndAMovingServerClock)
{
    // Start-up and sign-in as the app does them, then the first full pull.
    c = appContainer(port, secure);
    session::SessionController& session = session::sessionController(*c);
    await(c->read(frame::startupProvider).future());
    await(session.signIn(kOwnerPhone, kOwnerPassword));
    ASSERT_TRUE(c->read(members::deskSessionProvider).state().has_value());
    c->read(frame::syncSchedulerProvider).start();
    sync::SyncEngine& engine = c->read(sync::syncEngineInstanceProvider);
    ASSERT_TRUE(await(engine.sync()).ok);
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS c0 FROM members WHERE deleted_at IS NULL")), kMembers);
    openRemote();

    // The members tab as the shell opens it.
    frame::AppScope appHandle(*c);
    {
        membersviews::MembersListController list;
        list.setApp(&appHandle);
        ASSERT_TRUE(test::spinUntil([&] { return list.tiles().total() == kMembers; }, 60000)) << list.tiles().total();
        const int shownBefore = list.resultsShown();

        QObject::connect(&c->read(sync::serverClockProvider), &frame::Notifier::changed, &list,
                         [this] { ++tally.clockMoves; });
        const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(kSoakTime));
        std::vector<QCoro::Task<void>> actors;
        actors.push_back(syncing(deadline));
        actors.push_back(remoteEdits(deadline));
        actors.push_back(checkins(deadline));
        actors.push_back(searches(deadline, list));
        actors.push_back(createsAndDeletes(deadline));
        for (auto& actor : actors) await(std::move(actor));

        // A last pass brings everything in; the list settles on the database's members.
        list.setQuery(QString());
        ASSERT_TRUE(await(sync::scheduledSync(*c)).ok);
        ASSERT_TRUE(await(sync::scheduledSync(*c)).ok);
        const qint64 stored = scalar(QStringLiteral("SELECT COUNT(*) AS c0 FROM members WHERE deleted_at IS NULL"));
        EXPECT_EQ(stored, kMembers + tally.created - tally.deleted);
        EXPECT_TRUE(test::spinUntil(
            [&] { return list.tiles().total() == stored && list.body() == QLatin1String("list") && !list.filtering(); },
            30000))
            << list.tiles().total() << " listed, " << stored << " stored";
        EXPECT_GT(list.resultsShown() - shownBefore, 10);

        EXPECT_TRUE(tally.failures.isEmpty()) << qPrintable(tally.failures.join(QLatin1Char('\n')));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS c0 FROM pending_ops WHERE state = 'rejected'")), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS c0 FROM pending_ops")), 0);

        // Every edit of the second device reached the desk, and every delete of the desk stuck.
        QHash<QString, QString> names;
        for (const db::ResultRow& r : await(database().customSelect(
                 QStringLiteral("SELECT id AS c0, name AS c1 FROM members WHERE deleted_at IS NULL")))) {
            const db::SqlValue id = r.value(u"c0");
            const db::SqlValue name = r.value(u"c1");
            if (std::holds_alternative<QString>(id) && std::holds_alternative<QString>(name)) {
                names.insert(std::get<QString>(id), std::get<QString>(name));
            }
        }
        int missed = 0;
        for (auto it = remoteNames.cbegin(); it != remoteNames.cend(); ++it) {
            if (names.value(it.key()) != it.value()) ++missed;
        }
        EXPECT_EQ(missed, 0) << "of " << remoteNames.size() << " edited members";
        for (const QString& id : deletedIds) EXPECT_FALSE(names.contains(id)) << qPrintable(id);

        // The run did what it is meant to.
        EXPECT_GT(tally.syncTicks, 20);
        EXPECT_GT(tally.clockMoves, tally.syncTicks / 2);
        EXPECT_GT(tally.remoteEdits, 20);
        EXPECT_GT(tally.checkins, 20);
        EXPECT_GT(tally.searches, 10);
        EXPECT_GT(tally.created, 3);
        EXPECT_GT(tally.deleted, 1);
        std::printf(
            "soak: %d sync ticks, %d clock moves, %d remote edits, %d check-ins, %d searches, %d created, "
            "%d deleted, %d list results shown\n",
            tally.syncTicks, tally.clockMoves, tally.remoteEdits, tally.checkins, tally.searches, tally.created,
            tally.deleted, list.resultsShown());
    }
    test::spinFor(300);  // loads still running for the closed list
}

}  // namespace
