// The repositories and plan queries as the app reaches them: through the provider
// container, with the desk's session and the sync poke it binds.
#include "subscriptions_fixture.h"

#include "app/members/core/desk_session.h"
#include "app/server/server_providers.h"
#include "app/subscriptions/data/subscriptions_providers.h"

#include <QJsonDocument>

using namespace korvane;
using namespace korvane::test;

namespace {

// Answers any request with the same two plans, whatever the path or method, so a refresh needs no
// server.
class PlanListClient : public server::ApiClient {
public:
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString, server::ApiBody, server::Query) override
    {
        // The monthly plan leaves its currency out and the daily one names EUR. The sale below
        // relies on the first to show the fallback to the session's currency.
        co_return QJsonDocument::fromJson(R"({"data":[
            {"id":1,"name":"Month","type":"membership","duration_days":30,"price":900},
            {"id":2,"name":"Day","type":"daily","duration_days":1,"price":100,"currency":"EUR"}]})")
            .object();
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

TEST(SubscriptionsProviders, RepositoriesFollowTheSessionAndPlanQueriesAreShared)
{
    QTemporaryDir dir;
    // The count is shared between the test and the callback stored in the container, so both see
    // the same number.
    auto pokes = std::make_shared<int>(0);
    frame::SyncCallback poke = [pokes] { ++*pokes; };
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
        frame::overrideWithObject(frame::appDatabaseProvider,
                                  db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")))),
        frame::overrideWithValue(frame::localChangeProvider, poke),
        frame::overrideWithObject(server::apiClientProvider, std::make_unique<PlanListClient>())});
    // The session is filled before the repositories are first read. Its user 9 and currency USD
    // are the values expected on the sold row further down.
    auto& session = c->read(members::deskSessionProvider);
    session.setState(members::DeskSession{
        .userId = 9, .role = QStringLiteral("staff"), .currency = QStringLiteral("USD"), .reminderDaysBefore = {}});

    // Every reader gets the one query.
    auto& byId = c->read(subscriptions::plansByIdProvider);
    // Comparing addresses proves that a second read returns the same object and not an equal copy.
    EXPECT_EQ(&c->read(subscriptions::plansByIdProvider), &byId);
    auto& daily = c->read(subscriptions::dailyPlansProvider);
    await(c->read(subscriptions::plansRepositoryProvider).repository().refresh());
    // The queries receive the refreshed plans through the event loop, so the test spins until they
    // arrive. Both plans reach the map by id, while the daily query keeps just the second one.
    ASSERT_TRUE(spinUntil([&] { return byId.hasValue() && byId.value().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return daily.hasValue() && daily.value().size() == 1; }));
    EXPECT_EQ(daily.value().first().currency, std::optional<QString>("EUR"));

    // Without a signed-in session nothing beyond selling at the list price is allowed.
    EXPECT_EQ(c->read(subscriptions::paymentOptionsProvider).state(), subscriptions::PaymentOptions{});
    auto& repo = c->read(subscriptions::subscriptionsRepositoryProvider).repository();
    // Selling needs no extra right here because 900 is exactly the plan's price.
    const auto sale = await(repo.createSubscription("m1", byId.value().value(1), 900, std::nullopt));
    // No subscription has the id "any", yet the answer is NotAllowed: the right is checked before
    // the row is looked up.
    EXPECT_THROW(await(repo.freezeSubscription("any", "")), server::NotAllowed);
    // The sale poked the sync once and the refused freeze added nothing.
    EXPECT_EQ(*pokes, 1);

    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    const QList<db::SubscriptionRow> sold = await(database.select(database.subscriptions(), db::Query{}));
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(sold[0].currency, std::optional<QString>("USD"));  // the plan has none: the gym's
    EXPECT_EQ(sold[0].performedBy, 9);
    EXPECT_EQ(sold[0].status, db::SubscriptionStatus::active);

    // The user behind the repository is read at call time.
    members::DeskSession next = *session.state();
    // The repository reference taken earlier stays in use after this change, so the new user id
    // can reach the second sale only through a fresh read of the session.
    next.userId = 11;
    session.setState(next);
    await(repo.createSubscription("m2", byId.value().value(1), 900, std::nullopt));
    db::Query newest;
    newest.where = QStringLiteral("member_id = 'm2'");
    EXPECT_EQ(await(database.select(database.subscriptions(), newest)).value(0).performedBy, 11);
    EXPECT_FALSE(sale.paymentId.isEmpty());
    // The event loop gets some more time before the database closes. The container goes last,
    // since it holds the database that was handed to it.
    spinFor(50);
    await(database.close());
    c.reset();
}

TEST(SubscriptionsProviders, PaymentOptionsOfTheSession)
{
    using subscriptions::PaymentOptions;
    struct Case {
        const char* name;
        bool signedIn, owner, staffOverride;
        PaymentOptions expected;
    };
    // The signed-out row sets both other flags and still expects nothing, so being signed in
    // outranks them. An owner gets all three options without the override, while the override
    // gives staff the second one alone.
    const std::vector<Case> cases = {
        {"signed out", false, true, true, {false, false, false}},
        {"owner", true, true, false, {true, true, true}},
        {"staff", true, false, false, {false, false, false}},
        {"staff where the gym lets staff set prices", true, false, true, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaymentOptions::of(c.signedIn, c.owner, c.staffOverride), c.expected);
    }
}

}  // namespace
