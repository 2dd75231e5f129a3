// End to end: the app's client against the development server.
#include "app/server/api_client.h"
#include "app/server/token_store.h"
#include "dev_config.h"
#include "dev_server.h"
#include "server/task_wait.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <fstream>
#include <thread>

using namespace korvane::server;
using korvane::test::FakeSecureStore;
using korvane::test::wait;

namespace {

// The owner in the shipped config has this phone too, and the last test signs in with it.
constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kOwnerPassword = "owner-pass-1";

// The version numbers are set on request only, so the other tests run against a server that
// announces no update.
korvane::devserver::DevConfig demoConfig(bool versions = false)
{
    korvane::devserver::DevConfig c;
    c.gym.name = "Test Gym";
    c.gym.slug = "test-gym";
    if (versions) {
        c.appLatest = "1.5.0";
        c.appMin = "1.0.0";
    }
    // Operations pushed in later tests give 1 as their performer while this account is signed in,
    // so keep the owner first in the list.
    c.users.push_back({"Owner", kOwnerPhone, "owner", korvane::devserver::hashPassword(kOwnerPassword, 1000), false});
    // The final true marks the password as temporary, which the account's own details later report
    // as mustChangePassword.
    c.users.push_back(
        {"Door", "+963944000003", "checkin", korvane::devserver::hashPassword("door-pass-1", 1000), true});
    return c;
}

// The server runs on a thread of its own while the client works on the test's thread. Nothing is
// started in a SetUp, so each test can choose its config and call start itself.
class DevServerTest : public ::testing::Test {
protected:
    // The same path throughout a test, so a server created again within it finds the data of the
    // earlier one.
    std::string dbPath() const { return dir.filePath("dev.sqlite").toStdString(); }

    void start(korvane::devserver::DevConfig config = demoConfig())
    {
        server = std::make_unique<korvane::devserver::DevServer>(std::move(config), dbPath());
        // Lines can arrive from the server's side while the test reads the list, so both hold the
        // mutex.
        server->setLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        // Port 0 lets the system pick a free one. Binding happens before the thread starts, so the
        // real port is known when the client's address is built and the client cannot connect too
        // early.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen blocks until the server is stopped, hence the separate thread.
        thread = std::thread([this] { server->listen(); });

        ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("0c9a4b1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d"); };
        c.appVersion = QStringLiteral("1.0.0");
        // Asked again through the callback, so a test can change the field between two requests
        // and the next one uses the new language.
        c.languageCode = [this] { return language; };
        // The token comes from the store and not from the login call, so a test is signed in only
        // after it has written the token there itself.
        c.token = [this] { return tokens.read(); };
        c.onUnauthorized = [this] { ++unauthorized; };
        c.onAppVersionHeaders = [this](QString l, QString m) { versionHeaders = {l, m}; };
        client = std::make_unique<HttpApiClient>(std::move(c));
    }

    // The client goes first so that an open connection does not hold up the stop, and the join
    // follows the stop because listen returns only then. A std::thread destroyed while joinable
    // would end the program. The checks let a test that already stopped its server pass through
    // here.
    void TearDown() override
    {
        client.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // The id equals the one the client's deviceId callback gives, so login and later requests
    // speak for the same device.
    const DeviceInfo device{"0c9a4b1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d", "DESK-1", "windows", "1.0.0"};
    QTemporaryDir dir;
    std::unique_ptr<korvane::devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<HttpApiClient> client;
    FakeSecureStore secure;
    // Keeps a reference to the store above, so the two must stay in this order.
    SecureTokenStore tokens{secure};
    QString language = QStringLiteral("en");
    int unauthorized = 0;
    // Stays empty until a response carries version headers, so a test can tell "none sent" from
    // empty texts.
    std::optional<QPair<QString, QString>> versionHeaders;
    std::mutex logMutex;
    std::vector<std::string> log;
};

// Runs a call that must fail and returns the code it failed with, copying the whole exception to
// out when the caller wants its message or fields. A call that succeeds is recorded as a failure
// here, out stays as it was, and the returned code is just a filler. Exceptions of other types
// pass through.
ApiErrorCode codeOf(const std::function<void()>& f, ApiException* out = nullptr)
{
    try {
        f();
    } catch (const ApiException& e) {
        if (out) *out = e;
        return e.code();
    }
    ADD_FAILURE() << "expected ApiException";
    return ApiErrorCode::server;
}

}  // namespace

TEST_F(DevServerTest, OwnerSignsInReadsMeChangesPasswordAndSignsOut)
{
    start();
    const LoginResponse login = wait(client->login(device, kOwnerPassword, kOwnerPhone));
    EXPECT_FALSE(login.token.isEmpty());
    EXPECT_EQ(login.user.role, UserRole::owner);
    EXPECT_EQ(login.gym.name, QStringLiteral("Test Gym"));
    // Until the token is stored, fetchMe would go out unsigned and be refused.
    wait(tokens.write(login.token));

    // Five seconds of slack, so a server time cut to whole seconds still counts as later.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    const MeResponse me = wait(client->fetchMe());
    EXPECT_EQ(me.user, login.user);
    EXPECT_EQ(me.gym, login.gym);
    EXPECT_GT(me.serverTime, before);
    EXPECT_FALSE(me.mustChangePassword);

    ApiException refused(ApiErrorCode::server);
    EXPECT_EQ(codeOf([&] { wait(client->changePassword("wrong-current", "new-pass-123")); }, &refused),
              ApiErrorCode::validationFailed);
    EXPECT_EQ(fieldErrorOf(refused, "current_password"), QStringLiteral("The current password is wrong."));
    // The current password is right this time, so the new one is the only field left to refuse.
    EXPECT_EQ(codeOf([&] { wait(client->changePassword(kOwnerPassword, "short")); }, &refused),
              ApiErrorCode::validationFailed);
    EXPECT_TRUE(fieldErrorOf(refused, "new_password").has_value());

    // The two calls after this one still use the old token, so a password change must not end the
    // session that made it.
    wait(client->changePassword(kOwnerPassword, "new-pass-123"));
    wait(client->uploadPushToken(std::nullopt));
    wait(client->logout());
    // The refused password changes were validation errors; they must not be taken for a lost
    // session.
    EXPECT_EQ(unauthorized, 0);

    // The revoked token now gets a 401, which signs the desk out once.
    EXPECT_EQ(codeOf([&] { wait(client->fetchMe()); }), ApiErrorCode::unauthenticated);
    EXPECT_EQ(unauthorized, 1);

    // With the store empty, the refused login below is a 401 without a token. The counter staying
    // at 1 shows that such a 401 is not reported as a sign-out.
    wait(tokens.remove());
    EXPECT_EQ(codeOf([&] { wait(client->login(device, kOwnerPassword, kOwnerPhone)); }), ApiErrorCode::unauthenticated);
    EXPECT_EQ(wait(client->login(device, "new-pass-123", kOwnerPhone)).user.phone, QString(kOwnerPhone));
    EXPECT_EQ(unauthorized, 1);
}

// The same wrong login is sent twice with the language changed in between, so the message has to
// follow the request and not the client's or server's first setting.
TEST_F(DevServerTest, ErrorsSpeakTheRequestLanguage)
{
    start();
    ApiException e(ApiErrorCode::server);
    language = QStringLiteral("en");
    EXPECT_EQ(codeOf([&] { wait(client->login(device, "nope", kOwnerPhone)); }, &e), ApiErrorCode::unauthenticated);
    EXPECT_EQ(e.message(), QStringLiteral("Wrong phone number or password."));
    language = QStringLiteral("ar");
    EXPECT_EQ(codeOf([&] { wait(client->login(device, "nope", kOwnerPhone)); }, &e), ApiErrorCode::unauthenticated);
    EXPECT_EQ(e.message(), QStringLiteral("رقم الهاتف أو كلمة المرور غير صحيحة."));
    EXPECT_EQ(codeOf([&] { wait(client->fetchMe()); }), ApiErrorCode::unauthenticated);
    // No token is stored at this point, so an unknown path answers "not found" even to a caller
    // who is not signed in.
    EXPECT_EQ(codeOf([&] { wait(client->apiRequest("GET", "/nowhere")); }), ApiErrorCode::notFound);
    EXPECT_EQ(unauthorized, 0);
}

TEST_F(DevServerTest, RepeatedWrongPasswordsAreRateLimited)
{
    start();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codeOf([&] { wait(client->login(device, "nope", kOwnerPhone)); }), ApiErrorCode::unauthenticated);
    // The password is correct here. The sixth attempt is refused all the same, so the limit is
    // applied whatever the password is.
    EXPECT_EQ(codeOf([&] { wait(client->login(device, kOwnerPassword, kOwnerPhone)); }), ApiErrorCode::rateLimited);
}

TEST_F(DevServerTest, TemporaryPasswordIsFlaggedAndVersionHeadersAreSent)
{
    start(demoConfig(true));
    const LoginResponse login = wait(client->login(device, "door-pass-1", "+963944000003"));
    EXPECT_EQ(login.user.role, UserRole::checkin);
    wait(tokens.write(login.token));
    const MeResponse me = wait(client->fetchMe());
    EXPECT_TRUE(me.mustChangePassword);
    ASSERT_TRUE(me.appUpdate.has_value());
    EXPECT_EQ(me.appUpdate->latestVersion, QStringLiteral("1.5.0"));
    ASSERT_TRUE(versionHeaders.has_value());
    // Latest version first, then the lowest one still accepted, in the order the callback receives
    // them.
    EXPECT_EQ(*versionHeaders, (QPair<QString, QString>{"1.5.0", "1.0.0"}));
}

// Sends the secrets by the routes they normally take: the password in the login request, the token
// in its response and then as the credential of the next request.
TEST_F(DevServerTest, LogsCarryNoSecrets)
{
    start();
    const LoginResponse login = wait(client->login(device, kOwnerPassword, kOwnerPhone));
    wait(tokens.write(login.token));
    wait(client->fetchMe());
    std::lock_guard lock(logMutex);
    // An empty log would let the loop below pass without checking anything; two requests must have
    // left at least two lines.
    ASSERT_GE(log.size(), 2u);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(kOwnerPassword), std::string::npos) << line;
        EXPECT_EQ(line.find(login.token.toStdString()), std::string::npos) << line;
        EXPECT_EQ(line.find("Bearer"), std::string::npos) << line;
    }
    // The whole line is compared, so method, path and status are all a request may leave in it.
    EXPECT_EQ(log.front(), "POST /api/v1/auth/login 200");
}

TEST_F(DevServerTest, RestartsTakeNoMembershipNumber)
{
    auto config = demoConfig();
    // The fixed id makes each run seed the same member again instead of adding another.
    config.seeds.push_back({"members", {{"id", "seed-m1"}, {"name", "Rami"}}});
    // Two earlier runs on the same file, then this one: each seeds again.
    for (int run = 0; run < 2; ++run) korvane::devserver::DevServer(config, dbPath());
    start(config);
    wait(tokens.write(wait(client->login(device, kOwnerPassword, kOwnerPhone)).token));

    SyncOp op;
    op.opId = QStringLiteral("5d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e5f");
    op.type = QStringLiteral("member.create");
    op.deviceTime = QDateTime::currentDateTimeUtc();
    op.performedBy = 1;
    // The payload has no membership number, so the server assigns one and hands it back in the
    // result's adjusted values.
    op.payload = QJsonObject{{"id", "m-new"}, {"name", "Nour"}};
    const PushResponse pushed = wait(client->pushOps(device.id, {op}, QDateTime::currentDateTimeUtc()));
    ASSERT_EQ(pushed.results.size(), 1);
    ASSERT_TRUE(pushed.results[0].adjusted.has_value());
    // The seeded member took 1001 in the first run, so the next free number is 1002. Had each of
    // the three seedings used one up, this would be 1004.
    EXPECT_EQ(pushed.results[0].adjusted->value("membership_number").toString().toStdString(), "1002");

    const PullResponse pulled = wait(client->pullChanges(std::nullopt));
    const auto members = pulled.data.value(QStringLiteral("members"));
    const auto seeded = std::find_if(members.begin(), members.end(),
                                     [](const QJsonObject& m) { return m.value("id").toString() == "seed-m1"; });
    // Has to stop the test, since the next check dereferences the iterator.
    ASSERT_NE(seeded, members.end());
    EXPECT_EQ(seeded->value("membership_number").toString().toStdString(), "1001");
}

// A second server never shares a port: it would take half of the first one's requests.
TEST_F(DevServerTest, ASecondServerCannotTakeAPortInUseButARestartCan)
{
    start();
    // Requests the server closes first, so its side of the port lingers after the stop.
    for (int i = 0; i < 5; ++i) {
        httplib::Client plain("127.0.0.1", port);
        plain.set_keep_alive(false);
        // No token is sent, so the answer is an error status, but any answer at all is enough
        // here: it means a connection was made and closed.
        ASSERT_TRUE(plain.Get("/api/v1/me"));
    }
    const QTemporaryDir other;
    // Has a database of its own, so the port is the only thing the two servers could clash over.
    korvane::devserver::DevServer second(demoConfig(), other.filePath("dev.sqlite").toStdString());
    EXPECT_EQ(second.bind("127.0.0.1", port), -1);

    // The same order as in TearDown, done by hand because the port must be free before the
    // restart. The later TearDown then finds no client, no server and no joinable thread.
    client.reset();
    server->stop();
    thread.join();
    server.reset();
    korvane::devserver::DevServer restarted(demoConfig(), dbPath());
    // Binding is the whole check; this server never listens, so it needs no thread and no stop.
    EXPECT_EQ(restarted.bind("127.0.0.1", port), port);
}

// Covers reading a small config, checking passwords against the hash it holds, and refusing a role
// the server does not know.
TEST(DevServerConfig, ParsesAccountsAndRefusesBadOnes)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("c.ini").toStdString();
    const std::string hash = korvane::devserver::hashPassword("abcdefgh", 1000);
    {
        // The inner block closes the stream, so the text is on disk before loadConfig reads it.
        std::ofstream out(path);
        out << "[server]\nport = 9001\n[gym]\nname = G\n[user.a]\nphone = +1\nrole = owner\npassword_hash = " << hash
            << "\n";
    }
    const auto config = korvane::devserver::loadConfig(path);
    EXPECT_EQ(config.port, 9001);
    ASSERT_EQ(config.users.size(), 1u);
    EXPECT_TRUE(korvane::devserver::verifyPassword("abcdefgh", config.users[0].passwordHash));
    EXPECT_FALSE(korvane::devserver::verifyPassword("abcdefgX", config.users[0].passwordHash));
    // A stored value that is not a hash counts as a wrong password and does not throw.
    EXPECT_FALSE(korvane::devserver::verifyPassword("abcdefgh", "plain-text"));
    {
        // Opening for writing empties the file, so nothing of the first config remains.
        std::ofstream out(path);
        out << "[user.a]\nphone = +1\nrole = admin\npassword_hash = " << hash << "\n";
    }
    EXPECT_THROW(korvane::devserver::loadConfig(path), std::runtime_error);
}

// Starts the command and returns its first line of output (empty if it printed none
// within 15 s).
QString launchDevserver(QProcess& process, const QString& db, const QString& port)
{
    // The paths of the program and its config are macros supplied by the build.
    process.setProgram(QStringLiteral(KORVANE_DEVSERVER_BIN));
    process.setArguments({"--config", QStringLiteral(KORVANE_DEVSERVER_CONFIG), "--db", db, "--port", port});
    process.start();
    // The empty result makes the caller's check of the first line fail, so a program that could
    // not start needs no handling of its own.
    if (!process.waitForStarted()) return {};
    // 150 waits of 100 ms make the 15 s. The loop also ends as soon as a full line is there or the
    // process has exited, so a server that refuses to start does not cost the whole time.
    for (int i = 0; i < 150 && !process.canReadLine() && process.state() == QProcess::Running; ++i)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

TEST(DevServerCommand, StartsWithOneCommandOnLoopback)
{
    QTemporaryDir dir;
    QProcess process;
    // Port 0 again: the real port is known only from the line the server prints.
    const QString line = launchDevserver(process, dir.filePath("d.sqlite"), "0");
    ASSERT_TRUE(line.startsWith(QStringLiteral("korvane-devserver listening on http://127.0.0.1:")))
        << line.toStdString();
    // The address is the last word of the line.
    const QUrl origin(line.section(' ', -1));

    QString token;
    {  // the client goes first, so its open connection does not hold the server's stop
        ApiClientConfig c;
        c.http.baseUrl = QUrl(origin.toString() + QStringLiteral("/api/v1"));
        c.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("d"); };
        // Signing in needs no token, and this client does nothing else.
        c.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        HttpApiClient client(std::move(c));
        // The shipped demo owner can sign in.
        const LoginResponse login =
            wait(client.login(DeviceInfo{"d", "n", "windows", "1"}, "korvane-owner", "+963944000001"));
        EXPECT_EQ(login.user.role, UserRole::owner);
        // Kept beyond the client's block, to look for it in the server's output at the end.
        token = login.token;
    }

    // Asks the process to stop, as opposed to kill; an exit code of 0 then shows that it shut down
    // in an orderly way.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    // Request lines go to standard error, while the address came on standard output, so the first
    // line read at launch is never a request.
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("POST /api/v1/auth/login 200")));
    EXPECT_FALSE(errors.contains(token));
}

TEST(DevServerCommand, RefusesAPortInUseWithAClearMessage)
{
    QTemporaryDir dir;
    QProcess first;
    const QString line = launchDevserver(first, dir.filePath("a.sqlite"), "0");
    ASSERT_TRUE(line.startsWith(QStringLiteral("korvane-devserver listening on http://127.0.0.1:")))
        << line.toStdString();
    // Taken from the first server's own address, so the clash is certain and no port number has to
    // be fixed in the test.
    const QString port = QString::number(QUrl(line.section(' ', -1)).port());

    QProcess second;
    const QString secondLine = launchDevserver(second, dir.filePath("b.sqlite"), port);
    // The refusal is written to standard error, so the first line of normal output is empty or at
    // least does not announce an address.
    ASSERT_FALSE(secondLine.contains(QStringLiteral("listening"))) << secondLine.toStdString();
    // waitForFinished also returns false for a process that has already ended, and kill then has
    // no effect. One that really hangs is killed, and the NormalExit check below reports it.
    if (!second.waitForFinished(10000)) second.kill();
    second.waitForFinished();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("devserver: 127.0.0.1:%1 is already in use").arg(port)));

    // The first server was left running until here because it has to hold the port while the
    // second one tries.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

namespace {

// Ids are compared as text because plans use numbers and members use strings: a JSON 5 and a JSON
// "5" both match "5". A missing table or row gives an empty object, which callers use to check
// that a row is gone.
QJsonObject rowOf(const PullResponse& pulled, const char* table, const char* id)
{
    for (const QJsonObject& row : pulled.data.value(QString::fromLatin1(table))) {
        if (row.value("id").toVariant().toString() == QLatin1String(id)) return row;
    }
    return {};
}

// A missing or unreadable value gives an invalid QDateTime, and msecsTo returns 0 for it, so a
// check for a two-day shift fails.
QDateTime instantOf(const QJsonObject& row, const char* key)
{
    return QDateTime::fromString(row.value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
}

}  // namespace

// The server applies the owner's freeze, resume, reversal and plan deletion the way the
// desk already did on its own copy, so the next pull does not undo them.
TEST_F(DevServerTest, OwnerOperationsMatchWhatTheDeskWrote)
{
    auto config = demoConfig();
    using Seed = std::map<std::string, std::string>;
    // The subscriptions below are all sold with this plan and none with plan 5, which decides what
    // deleting each of them does.
    config.seeds.push_back(
        {"plans",
         Seed{{"id", "1"}, {"name", "Month"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "100"}}});
    config.seeds.push_back(
        {"plans",
         Seed{{"id", "5"}, {"name", "Unused"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "100"}}});
    config.seeds.push_back({"members", Seed{{"id", "m1"}, {"name", "Rami"}}});
    config.seeds.push_back({"members", Seed{{"id", "m2"}, {"name", "Lina"}}});
    const auto subscription = [](const char* id, const char* member, const char* starts, const char* ends) {
        return korvane::devserver::SeedRecord{"subscriptions", Seed{{"id", id},
                                                                    {"member_id", member},
                                                                    {"plan_id", "1"},
                                                                    {"starts_at", starts},
                                                                    {"ends_at", ends},
                                                                    {"status", "active"}}};
    };
    // Running now: it started ten days ago, so a freeze three days ago falls inside it.
    config.seeds.push_back(subscription("s1", "m1", "now-10d", "now+20d"));
    config.seeds.push_back(subscription("s2", "m1", "now+21d", "now+51d"));  // renewal behind s1
    // Has the dates of s2, so the member is what decides that one moves and the other stays.
    config.seeds.push_back(subscription("s3", "m2", "now+21d", "now+51d"));  // another member's
    // Pays for s2, so reversing it must reach that subscription.
    config.seeds.push_back(
        {"payments",
         Seed{{"id", "p1"}, {"member_id", "m1"}, {"subscription_id", "s2"}, {"amount", "100"}, {"paid_at", "now"}}});
    start(config);
    wait(tokens.write(wait(client->login(device, kOwnerPassword, kOwnerPhone)).token));
    // Serves twice: its dates are the baseline for the shifts, and its cursor marks the point from
    // which the deletion is asked for at the end.
    const PullResponse before = wait(client->pullChanges(std::nullopt));

    // Far enough back that the resume, a day and a second later, still lies in the past.
    const QDateTime frozenAt = QDateTime::currentDateTimeUtc().addDays(-3);
    const auto op = [](const char* opId, const char* type, QJsonObject payload) {
        SyncOp o;
        o.opId = QString::fromLatin1(opId);
        o.type = QString::fromLatin1(type);
        o.deviceTime = QDateTime::currentDateTimeUtc();
        o.performedBy = 1;
        o.payload = std::move(payload);
        return o;
    };
    // The closing Z is plain text in the format, which holds because the times written with it are
    // in UTC.
    const QString iso = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");
    // The order matters: the resume needs the freeze before it.
    const PushResponse pushed = wait(client->pushOps(
        device.id,
        {op("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e01", "subscription.freeze",
            {{"id", "f1"}, {"subscription_id", "s1"}, {"frozen_at", frozenAt.toString(iso)}, {"reason", QJsonValue()}}),
         // One day and one second frozen: two days added.
         op("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e02", "subscription.resume",
            {{"subscription_id", "s1"}, {"resumed_at", frozenAt.addSecs(86'401).toString(iso)}}),
         op("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e03", "payment.reverse",
            {{"id", "r1"}, {"payment_id", "p1"}, {"reason", "Paid twice"}}),
         op("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e04", "plan.delete", {{"id", 5}}),
         op("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e05", "plan.delete", {{"id", 1}})},
        QDateTime::currentDateTimeUtc()));
    ASSERT_EQ(pushed.results.size(), 5);
    for (const OpResult& r : pushed.results) EXPECT_EQ(r.status, OpStatus::applied) << r.opId.toStdString();

    const PullResponse after = wait(client->pullChanges(std::nullopt));
    const qint64 twoDays = 2LL * 86'400'000;
    // 86,401 seconds is one second more than a day, and the started second day counts in full, so
    // the end moves by 2 × 86,400,000 ms.
    EXPECT_EQ(instantOf(rowOf(before, "subscriptions", "s1"), "ends_at")
                  .msecsTo(instantOf(rowOf(after, "subscriptions", "s1"), "ends_at")),
              twoDays);
    EXPECT_EQ(rowOf(after, "subscriptions", "s1").value("frozen_days_total").toInt(), 2);
    EXPECT_EQ(rowOf(after, "subscriptions", "s1").value("status").toString(), "active");
    EXPECT_EQ(rowOf(after, "subscription_freezes", "f1").value("days").toInt(), 2);
    // Both ends of the renewal move, so its length is kept. s1 now ends at day 22 while s2 was to
    // start at day 21; moved to day 23, it follows s1 again.
    for (const char* key : {"starts_at", "ends_at"}) {
        EXPECT_EQ(instantOf(rowOf(before, "subscriptions", "s2"), key)
                      .msecsTo(instantOf(rowOf(after, "subscriptions", "s2"), key)),
                  twoDays)
            << key;
        EXPECT_EQ(instantOf(rowOf(before, "subscriptions", "s3"), key),
                  instantOf(rowOf(after, "subscriptions", "s3"), key))
            << key;
    }

    // The reversed sale's subscription is cancelled; the original names its reversal.
    EXPECT_EQ(rowOf(after, "subscriptions", "s2").value("status").toString(), "cancelled");
    EXPECT_EQ(rowOf(after, "payments", "p1").value("reversed_by_payment_id").toString(), "r1");
    // A reversal is a payment of its own with the amount negated; the original row stays.
    EXPECT_EQ(rowOf(after, "payments", "r1").value("amount").toInt(), -100);

    // A plan nothing was sold with is gone; a used one is archived.
    EXPECT_TRUE(rowOf(after, "plans", "5").isEmpty());
    // The default of true makes a missing row or field fail the check instead of passing as
    // archived.
    EXPECT_FALSE(rowOf(after, "plans", "1").value("is_active").toBool(true));
    // A pull from a cursor brings changes only, so a removed plan has to be named in the deleted
    // list; a desk would otherwise keep its copy.
    const PullResponse sinceBefore = wait(client->pullChanges(before.nextCursor));
    const auto deleted = sinceBefore.data.value(QStringLiteral("deleted"));
    EXPECT_TRUE(std::any_of(deleted.begin(), deleted.end(), [](const QJsonObject& d) {
        return d.value("table").toString() == "plans" && d.value("id").toVariant().toString() == "5";
    }));
}

// The desk sends a sale with its start only; the server derives the end from the plan's
// days (and the list price from its price), so the pulled row reads back on the desk.
TEST_F(DevServerTest, ASaleWithOnlyItsStartGetsItsEndFromThePlan)
{
    auto config = demoConfig();
    using Seed = std::map<std::string, std::string>;
    config.seeds.push_back(
        {"plans",
         Seed{{"id", "1"}, {"name", "Month"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "25000"}}});
    config.seeds.push_back({"members", Seed{{"id", "m1"}, {"name", "Rami"}}});
    start(config);
    wait(tokens.write(wait(client->login(device, kOwnerPassword, kOwnerPhone)).token));

    // The same instant as the text in the payload below, kept as a value to count the days from.
    const QDateTime startsAt(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc());
    SyncOp sale;
    sale.opId = QStringLiteral("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e11");
    sale.type = QStringLiteral("subscription.create");
    sale.deviceTime = QDateTime::currentDateTimeUtc();
    sale.performedBy = 1;
    // Has neither ends_at nor list_price, and the price paid is below the plan's 25000, so a list
    // price copied from the payment would show.
    sale.payload = QJsonObject{{"id", "s1"},
                               {"member_id", "m1"},
                               {"plan_id", 1},
                               {"price_paid", 20000},
                               {"currency", "SYP"},
                               {"starts_at", "2026-03-01T09:30:00.000Z"},
                               {"payment", QJsonObject{{"id", "p1"}, {"amount", 20000}}}};
    const PushResponse pushed = wait(client->pushOps(device.id, {sale}, QDateTime::currentDateTimeUtc()));
    ASSERT_EQ(pushed.results.size(), 1);
    EXPECT_EQ(pushed.results[0].status, OpStatus::applied);
    // If the server sent no adjustment, the empty object makes this comparison fail instead of
    // throwing. March has 31 days, so thirty days after the 1st is the 31st, at the same time of
    // day.
    EXPECT_EQ(pushed.results[0].adjusted.value_or(QJsonObject()).value("ends_at").toString(),
              "2026-03-31T09:30:00.000Z");

    const PullResponse pulled = wait(client->pullChanges(std::nullopt));
    const QJsonObject row = rowOf(pulled, "subscriptions", "s1");
    EXPECT_EQ(instantOf(row, "starts_at"), startsAt);
    EXPECT_EQ(instantOf(row, "ends_at"), startsAt.addDays(30));
    EXPECT_EQ(row.value("list_price").toInt(), 25000);
}

// The shipped demo gym: its accounts take the ids its rows name as their performers, and
// its payment notification points at a payment the gym has.
TEST_F(DevServerTest, TheShippedGymsRowsNameItsAccounts)
{
    start(korvane::devserver::loadConfig(KORVANE_DEVSERVER_CONFIG));
    wait(tokens.write(wait(client->login(device, "korvane-owner", kOwnerPhone)).token));
    const PullResponse pulled = wait(client->pullChanges(std::nullopt));
    // Maps account ids to roles, so a row's performer can be checked by role.
    QMap<qint64, QString> roles;
    for (const QJsonObject& u : pulled.data.value(QStringLiteral("users")))
        roles.insert(u.value("id").toInteger(), u.value("role").toString());
    // Compares the whole map, so an account added to the shipped config, or a change in their
    // order, fails here first.
    EXPECT_EQ(roles, (QMap<qint64, QString>{{1, "owner"}, {2, "staff"}, {3, "checkin"}}));

    // One row from each table that names a performer, with the role that account should have.
    const struct {
        const char *table, *id, *role;
    } performers[] = {
        {"subscriptions", "7a2e3d4c-5b6f-4071-9b8c-0d1e2f3a4b5c", "staff"},
        {"payments", "8b3f4e5d-6c70-4182-8c9d-1e2f3a4b5c6d", "staff"},
        {"daily_entries", "9c4a5f6e-7d81-4293-9dae-2f3a4b5c6d7e", "staff"},
        {"checkins", "3a8e9dac-b1c5-46d7-b1e2-6d7e8f9a0b12", "checkin"},
        {"expenses", "4b9faebd-c2d6-47e8-82f3-7e8f9a0b1c23", "owner"},
    };
    for (const auto& p : performers) {
        const QJsonObject row = rowOf(pulled, p.table, p.id);
        ASSERT_FALSE(row.isEmpty()) << p.table;
        // An id that belongs to no account gives an empty role, which matches none of the expected
        // ones.
        EXPECT_EQ(roles.value(row.value("performed_by").toInteger()), QString::fromLatin1(p.role)) << p.table;
    }
    EXPECT_EQ(rowOf(pulled, "checkins", "3a8e9dac-b1c5-46d7-b1e2-6d7e8f9a0b12").value("result").toString(), "allowed");

    // Without this flag the test would pass when the gym has no such notification, because the
    // loop would check nothing.
    bool found = false;
    for (const UserNotification& n : wait(client->listNotifications(std::nullopt)).items) {
        if (n.type != QStringLiteral("payment_recorded")) continue;
        found = true;
        // The Latin-1 copy lives until the end of this statement, which is long enough because
        // rowOf does not keep the pointer.
        const QJsonObject payment = rowOf(pulled, "payments", n.data.value("payment_id").toLatin1().constData());
        ASSERT_FALSE(payment.isEmpty()) << n.data.value("payment_id").toStdString();
        EXPECT_EQ(payment.value("member_id").toString(), n.data.value("member_id"));
    }
    EXPECT_TRUE(found);
}
