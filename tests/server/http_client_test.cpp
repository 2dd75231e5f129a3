// The HTTP client against a recording server: headers, token, 401, version
// headers, envelope decoding, time-outs and downloads.
#include "app/server/api_client.h"
#include "app/server/json_reading.h"
#include "app/server/token_store.h"
#include "recording_server.h"
#include "server/task_wait.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane::server;
using korvane::test::FakeSecureStore;
using korvane::test::RecordingServer;
using korvane::test::Reply;
using korvane::test::wait;

namespace {

// Fixture that joins an HttpApiClient to a recording server, a fake secure store and a few
// counters, so a test can check both what reached the server and what the client reported through
// its callbacks. Those callbacks capture this, so a client must end before the fixture's members
// do; the tests keep it as a local of the test body.
class HttpClientTest : public ::testing::Test {
protected:
    // The one time-out argument sets both the receive and the send limit. The default download
    // limit is 1 << 20 = 1,048,576 bytes; a test passes a small limit to exceed it with a short
    // body.
    std::unique_ptr<HttpApiClient> makeClient(int receiveTimeoutMs = 5000, qint64 maxDownload = 1 << 20)
    {
        ApiClientConfig c;
        c.http.baseUrl = server.baseUrl();
        c.http.receiveTimeoutMs = receiveTimeoutMs;
        c.http.sendTimeoutMs = receiveTimeoutMs;
        // The captured this lives in the lambda object, not in the coroutine's frame, so the
        // function held by the config has to stay alive while its task runs.
        c.deviceId = [this]() -> QCoro::Task<QString> {
            ++deviceIdCalls;
            co_return QStringLiteral("6f1c2a8e-1111-4aaa-8bbb-123456789abc");
        };
        c.appVersion = QStringLiteral("0.9.3");
        c.languageCode = [this] { return language; };
        c.token = [this] { return tokens.read(); };
        c.onUnauthorized = [this] { ++unauthorizedCalls; };
        // Appends each reported pair as (latest, min), so the list's size is also the number of
        // calls.
        c.onAppVersionHeaders = [this](QString latest, QString min) { versions.append({latest, min}); };
        c.downloadMaxBytes = maxDownload;
        return std::make_unique<HttpApiClient>(std::move(c));
    }

    RecordingServer server;
    FakeSecureStore secure;
    // Built from secure, which must therefore be declared above it: members are initialised in
    // declaration order.
    SecureTokenStore tokens{secure};
    QString language = QStringLiteral("ar");
    int unauthorizedCalls = 0;
    int deviceIdCalls = 0;
    QList<QPair<QString, QString>> versions;
};

}  // namespace

// No token has been written to the new store, which stands for being signed out. The target
// arrives with the /api/v1 prefix that the caller did not write, so the client joins the path to
// its base URL.
TEST_F(HttpClientTest, StampsTheAppHeadersAndNoTokenWhenSignedOut)
{
    auto client = makeClient();
    wait(client->apiRequest("POST", "/auth/login", QJsonObject{{"a", 1}}));
    const auto r = server.last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/auth/login");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Accept-Language"), "ar");
    EXPECT_EQ(r.header("X-Device-Id"), "6f1c2a8e-1111-4aaa-8bbb-123456789abc");
    EXPECT_EQ(r.header("X-App-Version"), "0.9.3");
    EXPECT_EQ(r.header("X-Platform"), "windows");
    EXPECT_EQ(r.header("X-App-Platform"), "windows");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // An exact text match, so the body has to be compact JSON without spaces.
    EXPECT_EQ(r.body, R"({"a":1})");
    EXPECT_FALSE(r.hasHeader("Authorization"));

    // The language comes from a callback, so a change applies to a client that already exists: the
    // next request says en where the first said ar.
    language = QStringLiteral("en");
    wait(client->apiRequest("GET", "/me"));
    EXPECT_EQ(server.last().header("Accept-Language"), "en");
}

TEST_F(HttpClientTest, AttachesTheTokenOnlyWhenPresentAndNotEmpty)
{
    auto client = makeClient();
    wait(tokens.write(QStringLiteral("tok-1")));
    wait(client->apiRequest("GET", "/me"));
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok-1");
    // A second request without a new write shows that sending the token does not use it up.
    wait(client->apiRequest("GET", "/me"));
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok-1");
    // A stored empty text counts as no token: the header is left out instead of being sent as
    // Bearer with nothing after it.
    wait(tokens.write(QString("")));
    wait(client->apiRequest("GET", "/me"));
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
}

// The unauthorized callback depends on whether the failed request carried a token, not on the 401
// alone. Both requests raise ApiException, but just the first one, sent with a token, raises the
// count.
TEST_F(HttpClientTest, A401ToATokenRequestCallsBackOnce)
{
    auto client = makeClient();
    // Set as the default reply rather than queued, because both requests below need the same 401.
    server.setDefault(Reply{401, R"({"error":{"code":"unauthenticated","message":"Sign in"}})"});
    wait(tokens.write(QStringLiteral("revoked")));
    try {
        wait(client->apiRequest("GET", "/me"));
        FAIL() << "expected ApiException";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::unauthenticated);
        EXPECT_EQ(e.status(), 401);
    }
    EXPECT_EQ(unauthorizedCalls, 1);

    // Without a token the 401 is still an error for the caller, yet the count stays at 1.
    wait(tokens.remove());
    EXPECT_THROW(wait(client->apiRequest("POST", "/auth/login", QJsonObject{})), ApiException);
    EXPECT_EQ(unauthorizedCalls, 1);
}

// Three replies are used up in order: both headers on a 500, then latest alone, then latest with a
// blank min. The callback needs both texts to be present and not blank, so three requests give one
// pair.
TEST_F(HttpClientTest, VersionHeadersAreReadFromErrorsToo)
{
    auto client = makeClient();
    // Mixed-case and lower-case names both match, and " 1.4.0 " is reported as "1.4.0" without its
    // blanks.
    server.enqueue(Reply{500, "boom", "text/plain", {{"X-App-Latest", " 1.4.0 "}, {"x-app-min", "1.1.0"}}});
    server.enqueue(Reply{200, "{}", "application/json", {{"x-app-latest", "2.0.0"}}});
    server.enqueue(Reply{200, "{}", "application/json", {{"x-app-latest", "2.0.0"}, {"x-app-min", "   "}}});
    try {
        wait(client->apiRequest("GET", "/me"));
        FAIL() << "expected ApiException";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::server);
        EXPECT_EQ(e.status(), 500);
    }
    wait(client->apiRequest("GET", "/me"));
    wait(client->apiRequest("GET", "/me"));
    // ASSERT rather than EXPECT, since versions[0] on an empty list would be out of range.
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0], (QPair<QString, QString>{"1.4.0", "1.1.0"}));
}

struct BodyCase {
    // Becomes the last part of the test's name, so gtest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    Reply reply;
    std::optional<QJsonObject> expected;  // none: server error with the reply's status
};

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class AnswerDecoding : public HttpClientTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(AnswerDecoding, ObjectsPassEmptyIsEmptyOthersAreServerErrors)
{
    auto client = makeClient();
    server.enqueue(GetParam().reply);
    if (GetParam().expected) {
        EXPECT_EQ(wait(client->apiRequest("GET", "/x")), *GetParam().expected);
        return;
    }
    // A success status does not save a body of the wrong shape. The exception keeps the real
    // status, so the Number row reports code server with status 201, and it has no message to pass
    // on.
    try {
        wait(client->apiRequest("GET", "/x"));
        FAIL() << "expected ApiException";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::server);
        EXPECT_EQ(e.status(), GetParam().reply.status);
        EXPECT_FALSE(e.message().has_value());
    }
}

// An empty body, null and "" all read as an empty object, while a list, a number or text that is
// not JSON is refused. The EmptyText row passes although its type is text/plain, because there is
// nothing to decode.
INSTANTIATE_TEST_SUITE_P(Http, AnswerDecoding,
                         ::testing::Values(BodyCase{"NoContent", Reply{204, "", "application/json"}, QJsonObject{}},
                                           BodyCase{"EmptyText", Reply{200, "", "text/plain"}, QJsonObject{}},
                                           BodyCase{"JsonNull", Reply{200, "null"}, QJsonObject{}},
                                           BodyCase{"JsonEmptyString", Reply{200, "\"\""}, QJsonObject{}},
                                           BodyCase{"Object", Reply{200, R"({"data":{"x":1}})"},
                                                    QJsonObject{{"data", QJsonObject{{"x", 1}}}}},
                                           BodyCase{"List", Reply{200, "[]"}, std::nullopt},
                                           BodyCase{"Number", Reply{201, "42"}, std::nullopt},
                                           BodyCase{"HtmlPage", Reply{200, "<html></html>", "text/html"}, std::nullopt},
                                           BodyCase{"BrokenJson", Reply{200, "{\"data\":", "application/json"},
                                                    std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The HTML reply has no error envelope, so its code comes from the status: 404 gives notFound. In
// the second reply the envelope wins over the status: a 409 whose body says forbidden is reported
// as forbidden.
TEST_F(HttpClientTest, ErrorBodiesMapToCodes)
{
    auto client = makeClient();
    server.enqueue(Reply{404, "<html>Not here</html>", "text/html"});
    server.enqueue(Reply{409, R"({"error":{"code":"forbidden","message":"No","details":{"a":"b"}}})"});
    try {
        wait(client->apiRequest("GET", "/x"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::notFound);
        EXPECT_FALSE(e.message().has_value());
    }
    try {
        wait(client->apiRequest("GET", "/x"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::forbidden);
        EXPECT_EQ(e.message(), QStringLiteral("No"));
        EXPECT_EQ(e.details(), (QJsonObject{{"a", "b"}}));
    }
}

TEST_F(HttpClientTest, TimeOutAndRefusedConnectionAreNetworkErrors)
{
    // The client waits 300 ms while the reply is held back for 1500, so the time-out comes before
    // any status, and the exception carries none.
    auto client = makeClient(300);
    server.enqueue(Reply{200, "{}", "application/json", {}, 1500});
    try {
        wait(client->apiRequest("GET", "/slow"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::network);
        EXPECT_FALSE(e.status().has_value());
    }

    // Built without the fixture's helper, leaving the language and the two callbacks unset.
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused.
    ApiClientConfig c;
    c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/api/v1"));
    c.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("d"); };
    c.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    HttpApiClient refused(std::move(c));
    try {
        wait(refused.apiRequest("GET", "/me"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), ApiErrorCode::network);
    }
}

TEST_F(HttpClientTest, DeviceIdFailureFailsTheRequest)
{
    ApiClientConfig c;
    c.http.baseUrl = server.baseUrl();
    c.deviceId = []() -> QCoro::Task<QString> {
        throw std::runtime_error("database closed");
        // Not reached, but it makes the lambda a coroutine. The exception is then kept in the task
        // and rethrown to whoever awaits it, instead of leaving the call itself.
        co_return QString();
    };
    c.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    HttpApiClient client(std::move(c));
    // The provider's runtime_error reaches the caller as an ApiException, so callers handle one
    // type; the empty request list then shows that the failure came before anything was sent.
    EXPECT_THROW(wait(client.apiRequest("GET", "/me")), ApiException);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, DownloadNeverCarriesTheToken)
{
    auto client = makeClient();
    wait(tokens.write(QStringLiteral("tok-1")));
    server.enqueue(Reply{200, "JPEGDATA", "image/jpeg"});
    QTemporaryDir dir;
    // Into folders that do not exist yet.
    const QString path = dir.filePath("member_photos/new/photo.jpg");
    // A download takes a full address, here outside the /api/v1 prefix. With a token stored and
    // the API's own host as the target, the device headers are sent but Authorization is not.
    wait(client->download(QUrl(server.origin() + "/files/photo.jpg"), path));
    const auto r = server.last();
    EXPECT_EQ(r.target, "/files/photo.jpg");
    EXPECT_FALSE(r.hasHeader("Authorization"));
    EXPECT_EQ(r.header("X-Device-Id"), "6f1c2a8e-1111-4aaa-8bbb-123456789abc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("JPEGDATA"));
}

TEST_F(HttpClientTest, DownloadFromAnotherHostGetsNoDeviceHeadersAndItsVersionHeadersAreIgnored)
{
    RecordingServer other;  // outlives the client, so its connections close first
    auto client = makeClient();
    // Both headers are filled in, so the same reply to an API request would be reported. An empty
    // versions list therefore shows that the address made the difference.
    other.enqueue(Reply{200, "IMG", "image/png", {{"x-app-latest", "9.0.0"}, {"x-app-min", "9.0.0"}}});
    QTemporaryDir dir;
    wait(client->download(QUrl(other.origin() + "/p.png"), dir.filePath("p.png")));
    const auto r = other.last();
    EXPECT_FALSE(r.hasHeader("X-Device-Id"));
    EXPECT_FALSE(r.hasHeader("X-App-Version"));
    EXPECT_FALSE(r.hasHeader("Authorization"));
    EXPECT_TRUE(versions.isEmpty());
}

TEST_F(HttpClientTest, DownloadRefusesUnsafeAddressesAndOversizedFiles)
{
    auto client = makeClient(5000, 16);
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    // One row for each refusal: plain http to a remote host, a name that merely starts with 127.,
    // two other schemes, an address without a host, and one with a user name and password. Plain
    // http to the local server is accepted, as the other download tests show.
    for (const char* url : {"http://example.com/x.jpg", "http://127.evil.example/x.jpg", "file:///etc/passwd",
                            "ftp://127.0.0.1/x", "/relative", "https://user:pw@files.example/x"}) {
        try {
            wait(client->download(QUrl(QString::fromLatin1(url)), path));
            FAIL() << url;
        } catch (const ApiException& e) {
            EXPECT_EQ(e.code(), ApiErrorCode::forbidden) << url;
        }
    }
    EXPECT_TRUE(server.requests().empty());

    // 64 bytes against the limit of 16 set above. The call must fail and also leave no partial
    // file at the path.
    server.enqueue(Reply{200, std::string(64, 'x'), "image/jpeg"});
    EXPECT_THROW(wait(client->download(QUrl(server.origin() + "/big.jpg"), path)), ApiException);
    EXPECT_FALSE(QFile::exists(path));
}

// The helpers work on plain JSON, so no server is needed. Missing or null data reads as empty, but
// data of the wrong kind raises FormatError: a list given to unwrapData, a number inside the list,
// or text as meta.
TEST(Envelope, HelpersReadDataListAndMeta)
{
    const QJsonObject answer{{"data", QJsonArray{QJsonObject{{"id", 1}}}}, {"meta", QJsonObject{{"n", 2}}}};
    EXPECT_EQ(unwrapDataList(answer), (QList<QJsonObject>{QJsonObject{{"id", 1}}}));
    EXPECT_EQ(responseMeta(answer), (QJsonObject{{"n", 2}}));
    EXPECT_EQ(unwrapData(QJsonObject{{"data", QJsonValue(QJsonValue::Null)}}), QJsonObject());
    EXPECT_TRUE(unwrapDataList(QJsonObject{}).isEmpty());
    EXPECT_THROW(unwrapData(answer), FormatError);
    EXPECT_THROW(unwrapDataList(QJsonObject{{"data", QJsonArray{1}}}), FormatError);
    EXPECT_THROW(responseMeta(QJsonObject{{"meta", "x"}}), FormatError);
}

TEST_F(HttpClientTest, ClosingTheClientEndsWaitingRequestsAsNetworkErrors)
{
    auto client = makeClient();
    server.enqueue(Reply{200, "{}", "application/json", {}, 800});
    std::optional<ApiErrorCode> code;
    // The coroutine reaches client and code through this lambda's reference captures, so the
    // lambda is a named local that outlives the running task; a temporary would leave the captures
    // dangling after the first suspension.
    auto request = [&]() -> QCoro::Task<> {
        try {
            co_await client->apiRequest("GET", "/slow");
        } catch (const ApiException& e) {
            code = e.code();
        }
    };
    auto running = request();
    // Waits until the server has the request, so the client is destroyed with a request in flight
    // and not before sending.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !server.requests().empty(); }));
    // Happens well inside the 800 ms delay of the reply. The waiting coroutine has to be resumed
    // with an exception; if it were left suspended, code would stay empty and the next wait would
    // fail.
    client.reset();
    ASSERT_TRUE(korvane::test::spinUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, ApiErrorCode::network);
}
