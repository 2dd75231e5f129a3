// Every endpoint operation sends its exact method, path, query and body.
#include "app/server/api_client.h"
#include "app/server/json_reading.h"
#include "app/server/token_store.h"
#include "recording_server.h"
#include "server/task_wait.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using namespace korvane::server;
using korvane::test::RecordingServer;
using korvane::test::Reply;
using korvane::test::wait;

namespace endpoints_test {

// Ready-made objects for the server's replies. The cases join them into larger bodies as plain
// text, so each has to stay a complete JSON object.
const std::string kUser = R"({"id":5,"name":"Lina","phone":"+963944000002","role":"staff"})";
const std::string kGym = R"({"id":1,"name":"G","slug":"g","country":"SY","timezone":"Asia/Damascus",
                             "currency":"SYP","locale":"ar","status":"active"})";
const std::string kPlan = R"({"id":3,"name":"Month","type":"membership","duration_days":30,"price":100})";
const std::string kNote = R"({"id":8,"type":"sync","title":"t","body":"b","created_at":"2025-03-05T10:00:00Z"})";

// Wraps JSON text as it is, without quoting or escaping: data("[" + kPlan + "]") gives
// {"data":[{...}]}. The argument must therefore be valid JSON itself.
std::string data(const std::string& inner)
{
    return R"({"data":)" + inner + "}";
}

// The Z at the end of the text makes Qt read it as UTC, so the result does not depend on the
// machine's time zone.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// One operation with the request it must produce. The expected texts are bare pointers, which is
// enough because the cases give string literals.
struct EndpointCase {
    const char* name;
    std::function<QCoro::Task<>(ApiClient&)> call;
    const char* method;
    // Path and query together, compared character by character, so the order of the query
    // parameters and their escaping are part of the expectation.
    const char* target;
    const char* body;  // nullptr: no body at all
    // Enough for operations that read nothing particular from the answer. The others need a reply
    // of their own: createExportLink, for one, throws FormatError on an empty data object, as
    // EndpointResults shows.
    std::string reply = R"({"data":{}})";
};

// The client's operations return tasks of different types. Awaiting one inside a Task<> and
// dropping its result gives them all one type, so they fit in a single table.
template <typename F>
std::function<QCoro::Task<>(ApiClient&)> op(F f)
{
    // The inner lambda is a coroutine, and its captured f lives in the lambda object, not in the
    // coroutine. That object has to outlive the task; here it stays in the static table.
    return [f](ApiClient& c) -> QCoro::Task<> { co_await f(c); };
}

// The table is built on the first call and not changed afterwards. The instantiation, the name
// generator and the test body all refer to a case by its index, so they must see the same order.
const std::vector<EndpointCase>& cases()
{
    // Several cases differ only in how a missing value is sent. PushTokenCleared sends an explicit
    // null, AccountDeletionWithoutNote and UpdateStaffNothing send an empty object, and a pull
    // cursor that is absent or empty leaves the parameter out of the query altogether. Mixing
    // these up would change the request's meaning, for instance by not clearing a token.
    static const std::vector<EndpointCase> all = {
        {"Login", op([](ApiClient& c) {
             // The password has a space at each end and must arrive with both, untrimmed. The
             // arguments are device, password, phone, an order unlike that of the JSON body, so
             // swapping two texts would compile but fail here.
             return c.login({"dev-1", "DESK-1", "windows", "1.0.0"}, " pass word ", "+963944000001");
         }),
         "POST", "/api/v1/auth/login",
         R"({"phone":"+963944000001","password":" pass word ",
             "device":{"id":"dev-1","name":"DESK-1","platform":"windows","app_version":"1.0.0"}})",
         data(R"({"token":"t","user":)" + kUser + R"(,"gym":)" + kGym + "}")},
        {"FetchMe", op([](ApiClient& c) { return c.fetchMe(); }), "GET", "/api/v1/me", nullptr,
         data(R"({"user":)" + kUser + R"(,"gym":)" + kGym + R"(,"server_time":"2025-03-05T10:00:00Z"})")},
        {"Logout", op([](ApiClient& c) { return c.logout(); }), "POST", "/api/v1/auth/logout", nullptr},
        {"ChangePassword", op([](ApiClient& c) { return c.changePassword("old pw", "new pw 123"); }), "POST",
         "/api/v1/auth/change-password", R"({"current_password":"old pw","new_password":"new pw 123"})"},
        {"AccountDeletionWithNote", op([](ApiClient& c) { return c.requestAccountDeletion(QStringLiteral("bye")); }),
         "POST", "/api/v1/account/deletion-request", R"({"note":"bye"})"},
        {"AccountDeletionWithoutNote", op([](ApiClient& c) { return c.requestAccountDeletion(std::nullopt); }), "POST",
         "/api/v1/account/deletion-request", "{}"},
        {"PushTokenCleared", op([](ApiClient& c) { return c.uploadPushToken(std::nullopt); }), "PUT",
         "/api/v1/devices/push-token", R"({"token":null})"},
        {"PushTokenSet", op([](ApiClient& c) { return c.uploadPushToken(QStringLiteral("fcm-1")); }), "PUT",
         "/api/v1/devices/push-token", R"({"token":"fcm-1"})"},
        {"UpdateGym", op([](ApiClient& c) {
             // The object is sent as the body just as it was given, nested part included.
             return c.updateGym(QJsonObject{{"whatsapp", QJsonObject{{"number", "+1"}}}});
         }),
         "PATCH", "/api/v1/gym", R"({"whatsapp":{"number":"+1"}})", data(kGym)},
        {"UpdateCardSettings", op([](ApiClient& c) { return c.updateCardSettings(CardSettings{}); }), "PATCH",
         "/api/v1/gym",
         R"({"settings":{"card":{"template_id":"plovest-ticket","accent_logo":true,"show_phone":false,
             "auto_send_on_join":false,"resend_on_renewal":false,"brand_color":null}}})",
         data(kGym)},
        {"ListStaff", op([](ApiClient& c) { return c.listStaff(); }), "GET", "/api/v1/gym/staff", nullptr,
         data("[" + kUser + "]")},
        {"CreateStaff",
         op([](ApiClient& c) { return c.createStaff("Lina", "secret12", "+963944000002", UserRole::checkin); }), "POST",
         "/api/v1/gym/staff", R"({"name":"Lina","phone":"+963944000002","password":"secret12","role":"checkin"})",
         data(kUser)},
        {"UpdateStaffNothing", op([](ApiClient& c) { return c.updateStaff(12, std::nullopt, std::nullopt); }), "PATCH",
         "/api/v1/gym/staff/12", "{}", data(kUser)},
        {"UpdateStaffActive", op([](ApiClient& c) { return c.updateStaff(12, false, std::nullopt); }), "PATCH",
         "/api/v1/gym/staff/12", R"({"is_active":false})", data(kUser)},
        {"UpdateStaffPassword",
         op([](ApiClient& c) { return c.updateStaff(12, std::nullopt, QStringLiteral("p4ssword")); }), "PATCH",
         "/api/v1/gym/staff/12", R"({"password":"p4ssword"})", data(kUser)},
        {"FetchWhatsApp", op([](ApiClient& c) { return c.fetchWhatsApp(); }), "GET", "/api/v1/gym/whatsapp", nullptr},
        {"LinkWhatsApp", op([](ApiClient& c) { return c.linkWhatsApp(); }), "POST", "/api/v1/gym/whatsapp/link",
         nullptr, data(R"({"qr":"data:image/png;base64,AA","expires_at":"2025-03-05T10:00:00Z"})")},
        {"UnlinkWhatsApp", op([](ApiClient& c) { return c.unlinkWhatsApp(); }), "DELETE", "/api/v1/gym/whatsapp/link",
         nullptr},
        {"ExportLink", op([](ApiClient& c) { return c.createExportLink(); }), "POST", "/api/v1/gym/export-link",
         R"({"dataset":"all","format":"xlsx"})", data(R"({"url":"https://files.example/x.xlsx"})")},
        {"ListPlans", op([](ApiClient& c) { return c.listPlans(); }), "GET", "/api/v1/plans?include_inactive=1",
         nullptr, data("[" + kPlan + "]")},
        {"CreatePlan",
         op([](ApiClient& c) { return c.createPlan("Day", PlanType::daily, 1, 5000, PlanAudience::male); }), "POST",
         "/api/v1/plans", R"({"name":"Day","type":"daily","duration_days":1,"price":5000,"audience":"male"})",
         data(kPlan)},
        {"UpdatePlanPriceOnly", op([](ApiClient& c) { return c.updatePlan(3, PlanChanges{.price = 7000}); }), "PATCH",
         "/api/v1/plans/3", R"({"price":7000})", data(kPlan)},
        {"UpdatePlanAll", op([](ApiClient& c) {
             // Filled by position, so this follows the order of PlanChanges' fields: name, price,
             // active, sort order, audience. With all five set all five are sent, whereas
             // UpdatePlanPriceOnly sets one and expects only that key.
             return c.updatePlan(3, PlanChanges{"New", 1, true, 2, PlanAudience::female});
         }),
         "PATCH", "/api/v1/plans/3", R"({"name":"New","price":1,"is_active":true,"sort_order":2,"audience":"female"})",
         data(kPlan)},
        {"PriceHistory", op([](ApiClient& c) { return c.planPriceHistory(3); }), "GET", "/api/v1/plans/3/price-history",
         nullptr,
         data(
             R"([{"id":1,"plan_id":3,"old_price":1,"new_price":2,"changed_by":5,"changed_at":"2025-03-05T10:00:00Z"}])")},
        {"DeleteMemberPhoto",
         op([](ApiClient& c) { return c.deleteMemberPhoto("0b5e7f3a-2c1d-4e5f-9a8b-7c6d5e4f3a2b"); }), "DELETE",
         "/api/v1/members/0b5e7f3a-2c1d-4e5f-9a8b-7c6d5e4f3a2b/photo", nullptr},
        {"MemberIdCannotChangeThePath", op([](ApiClient& c) { return c.deleteMemberPhoto("../gym?x=1"); }), "DELETE",
         "/api/v1/members/..%2Fgym%3Fx%3D1/photo", nullptr},
        {"SendMemberCard", op([](ApiClient& c) { return c.sendMemberCard("m-1"); }), "POST",
         "/api/v1/members/m-1/card/send", "{}"},
        {"LastCardMessage", op([](ApiClient& c) { return c.lastCardMessage("m-1"); }), "GET",
         "/api/v1/messages?type=card&member_id=m-1&limit=1", nullptr, R"({"data":[]})"},
        {"PullWithoutCursor", op([](ApiClient& c) { return c.pullChanges(std::nullopt); }), "GET",
         "/api/v1/sync/pull?limit=500", nullptr, R"({"data":{},"meta":{"server_time":"2025-03-05T10:00:00Z"}})"},
        {"PullWithEmptyCursor", op([](ApiClient& c) { return c.pullChanges(QString("")); }), "GET",
         "/api/v1/sync/pull?limit=500", nullptr, R"({"meta":{"server_time":"2025-03-05T10:00:00Z"}})"},
        {"PullWithCursor", op([](ApiClient& c) { return c.pullChanges(QStringLiteral("41")); }), "GET",
         "/api/v1/sync/pull?cursor=41&limit=500", nullptr, R"({"meta":{"server_time":"2025-03-05T10:00:00Z"}})"},
        {"Push", op([](ApiClient& c) {
             // Two operations, so that their order is checked too: JSON arrays compare element by
             // element. The times are made from whole seconds but must be sent with milliseconds,
             // 09:00:00Z as 09:00:00.000Z. The last argument is the time of sending, apart from
             // each operation's own device time.
             return c.pushOps(
                 "dev-1",
                 {SyncOp{"op-1", "checkin.create", utc("2025-03-05T09:00:00Z"), 5, QJsonObject{{"id", "c1"}}},
                  SyncOp{"op-2", "member.delete", utc("2025-03-05T09:01:00Z"), 5, QJsonObject{{"id", "m1"}}}},
                 utc("2025-03-05T09:02:00Z"));
         }),
         "POST", "/api/v1/sync/push",
         R"({"device_id":"dev-1","sent_at":"2025-03-05T09:02:00.000Z","ops":[
             {"op_id":"op-1","type":"checkin.create","device_time":"2025-03-05T09:00:00.000Z","performed_by":5,"payload":{"id":"c1"}},
             {"op_id":"op-2","type":"member.delete","device_time":"2025-03-05T09:01:00.000Z","performed_by":5,"payload":{"id":"m1"}}]})",
         data(R"({"results":[],"server_time":"2025-03-05T10:00:00Z"})")},
        {"NotificationsWithoutCursor", op([](ApiClient& c) { return c.listNotifications(QString("")); }), "GET",
         "/api/v1/notifications?limit=50", nullptr, R"({"data":[]})"},
        {"NotificationsWithCursor", op([](ApiClient& c) { return c.listNotifications(QStringLiteral("a b&c")); }),
         "GET", "/api/v1/notifications?cursor=a%20b%26c&limit=50", nullptr, R"({"data":[]})"},
        {"MarkNotificationRead", op([](ApiClient& c) { return c.markNotificationRead(8); }), "PATCH",
         "/api/v1/notifications/8/read", nullptr, data(kNote)},
        {"MarkAllRead", op([](ApiClient& c) { return c.markAllNotificationsRead(); }), "POST",
         "/api/v1/notifications/read-all", nullptr},
        {"SummaryReport", op([](ApiClient& c) { return c.summaryReport("SYP", "2025-03-01", "2025-03-31"); }), "GET",
         "/api/v1/reports/summary?from=2025-03-01&to=2025-03-31&currency=SYP", nullptr},
        {"RevenueReport",
         op([](ApiClient& c) { return c.revenueReport("USD", "2025-01", ReportGranularity::month, "2025-03"); }), "GET",
         "/api/v1/reports/revenue?granularity=month&from=2025-01&to=2025-03&currency=USD", nullptr, R"({"data":[]})"},
        {"CashBook", op([](ApiClient& c) { return c.cashBookReport("SYP", "2025-03-05"); }), "GET",
         "/api/v1/reports/cash-book?date=2025-03-05&currency=SYP", nullptr, R"({"data":[]})"},
        {"FrequentGuests", op([](ApiClient& c) { return c.frequentGuestsReport("SYP", "2025-03"); }), "GET",
         "/api/v1/reports/frequent-guests?month=2025-03&min=4&currency=SYP", nullptr, R"({"data":[]})"},
        {"CustomPrices", op([](ApiClient& c) { return c.customPricesReport("2025-03-01", "2025-03-31"); }), "GET",
         "/api/v1/reports/custom-prices?from=2025-03-01&to=2025-03-31", nullptr, R"({"data":[]})"},
        {"Inactive", op([](ApiClient& c) { return c.inactiveMembersReport(); }), "GET",
         "/api/v1/reports/inactive?days=14", nullptr, R"({"data":[]})"},
        {"Expiring", op([](ApiClient& c) { return c.expiringMembersReport(); }), "GET",
         "/api/v1/reports/expiring?days=7", nullptr, R"({"data":[]})"},
    };
    return all;
}

// The parameter is an index into cases(), not the case itself, which holds a std::function that
// could not be printed usefully.
class Endpoints : public ::testing::TestWithParam<size_t> {
protected:
    // Needs the server member to exist already, since its address goes into the configuration. The
    // client is a local of the test body and is gone before the fixture destroys the server.
    std::unique_ptr<HttpApiClient> makeClient()
    {
        ApiClientConfig c;
        c.http.baseUrl = server.baseUrl();
        // Device id and token are fetched through coroutines. These lambdas capture nothing, so
        // their tasks do not depend on how long the lambda objects live.
        c.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("dev-1"); };
        c.token = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); };
        return std::make_unique<HttpApiClient>(std::move(c));
    }
    // GoogleTest builds a new fixture for each test, so the list of requests starts empty and the
    // count of one below is exact.
    RecordingServer server;
};

TEST_P(Endpoints, SendsTheExactRequest)
{
    const EndpointCase& c = cases()[GetParam()];
    auto client = makeClient();
    // The reply is queued before the call because wait() returns only when the task is done, and
    // the task needs an answer to finish.
    server.enqueue(Reply{200, c.reply});
    wait(c.call(*client));
    // Exactly one request: a repeated or additional call would fail here. Stopping also keeps
    // last() from being asked when nothing was recorded.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto r = server.last();
    EXPECT_EQ(r.method, c.method);
    // The target is compared in its escaped form. MemberIdCannotChangeThePath rests on this: the
    // id "../gym?x=1" must arrive as ..%2Fgym%3Fx%3D1, a single path segment, and not as a step up
    // to another path with a query.
    EXPECT_EQ(r.target, c.target);
    // A null body and "{}" are different expectations. SendMemberCard must send an empty JSON
    // object with its content type, while Logout must send no bytes at all.
    if (c.body) {
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        // Both sides are parsed first, so the line breaks in the expected texts and the order of
        // keys do not matter; values, types and the order of arrays do.
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)),
                  QJsonDocument::fromJson(QByteArray(c.body)))
            << r.body;
    } else {
        EXPECT_TRUE(r.body.empty()) << r.body;
    }
}

// Range leaves out its end, so the indexes run from 0 to size() - 1. The generator turns an index
// into the case's name, as in Api/Endpoints.SendsTheExactRequest/Login; a new case needs a unique
// name of letters and digits.
INSTANTIATE_TEST_SUITE_P(Api, Endpoints, ::testing::Range<size_t>(0, cases().size()),
                         [](const auto& info) { return std::string(cases()[info.param].name); });

TEST(EndpointResults, ReadTheirModels)
{
    // Declared before the client, so it is destroyed after it. One server and one client serve the
    // whole test, and each queued reply belongs to the call right after it.
    RecordingServer server;
    ApiClientConfig config;
    config.http.baseUrl = server.baseUrl();
    config.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("dev-1"); };
    // A client without a token, as before login; the calls below must work all the same.
    config.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    HttpApiClient client(std::move(config));

    // An empty list is a normal answer, meaning that no card was sent yet, and gives nullopt and
    // not an error.
    server.enqueue(Reply{200, R"({"data":[]})"});
    EXPECT_EQ(wait(client.lastCardMessage("m")), std::nullopt);
    // The link is the whole point of this answer, so one without "url" is refused and not returned
    // as an empty link.
    server.enqueue(Reply{200, R"({"data":{}})"});
    EXPECT_THROW(wait(client.createExportLink()), korvane::server::FormatError);
    // The same plan twice: the list is returned as sent, without merging equal ids.
    server.enqueue(Reply{200, data("[" + kPlan + "," + kPlan + "]")});
    EXPECT_EQ(wait(client.listPlans()).size(), 2);
    // One incomplete plan makes the whole list fail; it is not left out silently, which would look
    // like a shorter list.
    server.enqueue(Reply{200, data(R"([{"id":1}])")});
    EXPECT_THROW(wait(client.listPlans()), korvane::server::FormatError);
    // The entries come from "data", the paging from "meta" beside it. The cursor is a text, as
    // listNotifications takes it back for the next page.
    server.enqueue(Reply{200, R"({"data":[)" + kNote + R"(],"meta":{"next_cursor":"9","has_more":true}})"});
    const NotificationsPage page = wait(client.listNotifications(std::nullopt));
    EXPECT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.nextCursor, QStringLiteral("9"));
    EXPECT_TRUE(page.hasMore);
}

TEST(EndpointResults, PhotoUploadIsMultipart)
{
    RecordingServer server;
    ApiClientConfig config;
    config.http.baseUrl = server.baseUrl();
    config.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("dev-1"); };
    config.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    HttpApiClient client(std::move(config));
    // Removes the folder and both files when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("face.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The hex escape ends before the J, which is no hex digit. The first two bytes are not valid
    // UTF-8, so a conversion to text on the way would show in the comparison below.
    f.write("\xff\xd8JPEG");
    // Closing writes out what is still buffered; the client opens the file by its path and would
    // otherwise find it empty or cut short.
    f.close();

    server.enqueue(Reply{200, data(R"({"photo_url":"https://x/p.jpg"})")});
    // The result is the object inside "data", so photo_url is read from it directly.
    const QJsonObject answer = wait(client.uploadMemberPhoto("m-1", path));
    EXPECT_EQ(answer.value("photo_url").toString(), QStringLiteral("https://x/p.jpg"));
    const auto r = server.last();
    EXPECT_EQ(r.target, "/api/v1/members/m-1/photo");
    // Parts are filed under their form field's name, "photo" here and "logo" below. The assertion
    // comes first because find() on a missing part would give end(), which must not be
    // dereferenced.
    ASSERT_EQ(r.files.count("photo"), 1u);
    const auto& file = r.files.find("photo")->second;
    // The part carries the file's name without its folder.
    EXPECT_EQ(file.filename, "face.jpg");
    EXPECT_EQ(file.content_type, "image/jpeg");
    EXPECT_EQ(file.content, "\xff\xd8JPEG");

    // An ending with no known type: the upload still goes through, labelled with the general type
    // application/octet-stream.
    const QString logo = dir.filePath("logo.weird");
    QFile l(logo);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write("x");
    l.close();
    server.enqueue(Reply{200, data(kGym)});
    wait(client.uploadGymLogo(logo));
    const auto lr = server.last();
    ASSERT_EQ(lr.files.count("logo"), 1u);
    EXPECT_EQ(lr.files.find("logo")->second.content_type, "application/octet-stream");
}

}  // namespace endpoints_test
