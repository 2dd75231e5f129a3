// The development server's gym and staff endpoints as the settings pages rely on them:
// which key a refusal names, that a refused patch writes nothing, that settings merge
// key by key, and that only the owner gets in.
#include "app/server/api_client.h"
#include "app/server/api_error.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using korvane::test::await;

namespace {

// Starts a development server on a free local port for each test and talks to it through the real
// HTTP client, so a check covers the request, the server's rule and the parsing of the answer. The
// fixture signs in the owner, and a test that needs another role signs in a second client.
// Refusals arrive as exceptions, which refusalOf turns into a code and a list of keys to compare.
// Because a refused request must change nothing, the tests read the gym or the staff list again
// afterwards.
template <typename T>
QCoro::Task<T> readyText(T value)
{
    co_return value;
}

// Each test gets its own server, database file and owner token, so changes made by one test cannot
// reach the next. The order in SetUp matters: the port must be known and the server listening
// before the owner can sign in.
class DevGymEndpoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.city = "Damascus";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        config.users.push_back(
            {"Zaid", "+963944000002", "staff", devserver::hashPassword("staff-pass-1", 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system choose a free port, which bind returns; test runs side by side
        // then do not collide.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() blocks until the server is stopped, so it needs a thread of its own.
        thread = std::thread([this] { server->listen(); });
        owner = signedIn("+963944000001", "owner-pass-1");
    }
    void TearDown() override
    {
        // Stopping comes first because the join waits for listen() to return. Both checks are
        // needed: TearDown also runs when SetUp gave up early, before there was a server or a
        // thread.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    std::unique_ptr<server::HttpApiClient> signedIn(const QString& phone, const QString& password)
    {
        // The client has to exist before it can log in, and the token exists only after that. Both
        // share this slot: it is empty during the login, and later requests read the token from
        // it.
        auto token = std::make_shared<std::optional<QString>>();
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyText(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [token] { return readyText(*token); };
        c.onUnauthorized = [] {};
        auto client = std::make_unique<server::HttpApiClient>(std::move(c));
        *token = await(client->login({"desk-1", "DESK", "windows", "1.0.0"}, password, phone)).token;
        return client;
    }

    // The refusal of a request: its code and the keys its details name.
    template <typename F>
    std::pair<server::ApiErrorCode, QStringList> refusalOf(F request)
    {
        // The request has to be awaited inside the callable, or its exception would not surface
        // here. Other exception types pass through and fail the test.
        try {
            request();
        } catch (const server::ApiException& e) {
            return {e.code(), e.details().keys()};
        }
        // An accepted request is recorded as a failure, and the empty pair lets the test go on to
        // its next case.
        ADD_FAILURE() << "the request was accepted";
        return {};
    }

    // Members are destroyed in reverse order, so the directory with the database file goes last,
    // after the client and the server that use it.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<server::HttpApiClient> owner;
};

// Text that is not valid JSON becomes an empty object. As an empty patch is accepted, a typo in a
// refused case would show up as "the request was accepted".
QJsonObject jsonOf(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST_F(DevGymEndpoints, EachRefusedProfileKeyIsNamedAndNothingOfThePatchIsWritten)
{
    // Each body has one bad key, and all but the city case add a good city. If the server wrote
    // keys as it checked them, "Homs" would be stored before or after the refusal.
    const struct {
        const char* body;
        const char* key;
    } cases[] = {
        {R"({"name":"   ","city":"Homs"})", "name"},
        {R"({"phone":"0944123456","city":"Homs"})", "phone"},
        {R"({"city":5})", "city"},
        {R"({"timezone":"Damascus","city":"Homs"})", "timezone"},
        {R"({"currency":"usd","city":"Homs"})", "currency"},
        {R"({"locale":"fr","city":"Homs"})", "locale"},
        {R"({"whatsapp":{"number":"12"},"city":"Homs"})", "whatsapp.number"},
    };
    for (const auto& c : cases) {
        const auto [code, keys] = refusalOf([&] { await(owner->updateGym(jsonOf(c.body))); });
        EXPECT_EQ(code, server::ApiErrorCode::validationFailed) << c.body;
        EXPECT_EQ(keys, QStringList{QString::fromLatin1(c.key)}) << c.body;
    }
    // An empty patch changes nothing and returns the gym, which makes it a way to read it: the
    // city is still the one from the configuration.
    const server::Gym gym = await(owner->updateGym(QJsonObject{}));
    EXPECT_EQ(gym.city, std::optional<QString>("Damascus"));
    EXPECT_EQ(gym.name, QStringLiteral("Test Gym"));
}

TEST_F(DevGymEndpoints, ProfileKeysReplaceSettingsMergeKeyByKeyAndTheNumberIsTheWhatsAppOnly)
{
    server::CardSettings card;
    card.showPhone = true;
    card.brandColor = QStringLiteral("#1E64E6");
    // Saved first so that the next patch, whose settings hold just digits, can show that the card
    // beside it survives.
    await(owner->updateCardSettings(card));
    const server::Gym gym = await(owner->updateGym(
        jsonOf(R"({"name":"Iron House","phone":null,"city":null,"timezone":"Europe/Istanbul","currency":"USD",)"
               R"("locale":"en","settings":{"digits":"eastern"},"whatsapp":{"number":"+963944123456"}})")));
    EXPECT_EQ(gym.name, QStringLiteral("Iron House"));
    // A JSON null clears the value, unlike a key left out, which keeps it.
    EXPECT_EQ(gym.phone, std::nullopt);
    EXPECT_EQ(gym.city, std::nullopt);
    EXPECT_EQ(gym.timezone, QStringLiteral("Europe/Istanbul"));
    EXPECT_EQ(gym.currency, QStringLiteral("USD"));
    EXPECT_EQ(gym.locale, QStringLiteral("en"));
    EXPECT_EQ(gym.settings.digits, server::Digits::eastern);
    // The card settings saved before stay as they were.
    EXPECT_EQ(gym.settings.card, card);
    EXPECT_EQ(gym.whatsapp.number, std::optional<QString>("+963944123456"));
    // Storing a number does not link it.
    EXPECT_EQ(gym.whatsapp.status, server::WhatsAppStatus::unlinked);
}

TEST_F(DevGymEndpoints, StaffEndpointsAreTheOwnersAndRefuseWhatTheSheetsWouldShow)
{
    auto zaid = signedIn("+963944000002", "staff-pass-1");
    EXPECT_EQ(refusalOf([&] { await(zaid->listStaff()); }).first, server::ApiErrorCode::forbidden);
    // The same empty patch is accepted from the owner, so the refusal here comes from the role and
    // not from the body.
    EXPECT_EQ(refusalOf([&] { await(zaid->updateGym(QJsonObject{})); }).first, server::ApiErrorCode::forbidden);

    // The owner comes first and Zaid second; the later updates rely on these positions for their
    // ids.
    const QList<server::User> all = await(owner->listStaff());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].role, server::UserRole::owner);

    // One fault per row: Zaid's number, a password of seven characters, the role of owner and a
    // name of spaces. With two faults the answer could name two keys and hide which rule worked.
    const struct {
        const char *name, *phone, *password;
        server::UserRole role;
        const char* key;
    } refused[] = {
        {"Rana", "+963944000002", "12345678", server::UserRole::staff, "phone"},
        {"Rana", "+963944555666", "1234567", server::UserRole::staff, "password"},
        {"Rana", "+963944555666", "12345678", server::UserRole::owner, "role"},
        {"  ", "+963944555666", "12345678", server::UserRole::checkin, "name"},
    };
    for (const auto& r : refused) {
        const auto [code, keys] = refusalOf([&] {
            await(owner->createStaff(QString::fromLatin1(r.name), QString::fromLatin1(r.password),
                                     QString::fromLatin1(r.phone), r.role));
        });
        EXPECT_EQ(code, server::ApiErrorCode::validationFailed) << r.key;
        EXPECT_EQ(keys, QStringList{QString::fromLatin1(r.key)});
    }
    // Still the two accounts from the configuration, so no refused creation left a row behind.
    EXPECT_EQ(await(owner->listStaff()).size(), 2);

    // The owner's own account is not the staff page's; an unknown id is nobody's.
    EXPECT_EQ(refusalOf([&] { await(owner->updateStaff(all[0].id, false, std::nullopt)); }).first,
              server::ApiErrorCode::forbidden);
    EXPECT_EQ(refusalOf([&] { await(owner->updateStaff(999, false, std::nullopt)); }).first,
              server::ApiErrorCode::notFound);
    // A change of password has the same lower limit as a new account: five characters are refused
    // under the same key.
    const auto [code, keys] = refusalOf([&] { await(owner->updateStaff(all[1].id, std::nullopt, "short")); });
    EXPECT_EQ(code, server::ApiErrorCode::validationFailed);
    EXPECT_EQ(keys, QStringList{"password"});
}

}  // namespace
