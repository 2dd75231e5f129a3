// Server models: strict readers, defaults, fallbacks, writers and round trips.
#include "app/server/models.h"
#include "app/server/json_reading.h"
#include "server/json_object.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QSet>

#include <functional>
#include <limits>
#include <optional>

using namespace korvane::server;

namespace {

using korvane::test::obj;

// Builds expected instants from ISO text, with or without milliseconds. Text that does not parse
// gives an invalid QDateTime rather than a failure, so callers must pass valid text.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// A complete user with the required keys; is_active is left out, so reading it also takes that
// default.
const char* kUser = R"({"id": 7, "name": "Rana", "phone": "+963944000001", "role": "owner"})";
// The required gym keys without the outer braces, so that gymWith can add more members before
// closing the object.
const char* kGymCore = R"("id": 1, "name": "Gym", "slug": "gym", "country": "SY", "timezone": "Asia/Damascus",
                          "currency": "SYP", "locale": "ar", "status": "active")";

// Joins the core keys and the extra members into one object. The comma is added just when extra
// has text: gymWith("") gives the core alone, where a trailing comma would not parse.
QJsonObject gymWith(const char* extra)
{
    return obj((std::string("{") + kGymCore + (extra[0] ? ", " : "") + extra + "}").c_str());
}

}  // namespace

// ---- Reads that must fail, one row per rule.

struct FailCase {
    // Shown as the test's name by the generator at the end of the table, so it has to be unique
    // and free of spaces and dashes.
    const char* name;
    // Held as a function so the read runs inside the test's EXPECT_THROW and not while the table
    // is being built, where an exception would have no test to fail.
    std::function<void()> read;
};

class ModelReadFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(ModelReadFailures, RaisesFormatError)
{
    // Names the exact type: a read that succeeds, or that throws something other than FormatError,
    // fails the row.
    EXPECT_THROW(GetParam().read(), FormatError);
}

// Rows are valid apart from the one point they name, so the exception can be traced to that rule.
// UserIdAsText, for example, has all its keys and just writes the id as "1". Keep new rows that
// way, or they may pass for another reason.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelReadFailures,
    ::testing::Values(
        FailCase{"UserWithoutRole", [] { User::fromJson(obj(R"({"id":1,"name":"a","phone":"p"})")); }},
        FailCase{"UserNullRole", [] { User::fromJson(obj(R"({"id":1,"name":"a","phone":"p","role":null})")); }},
        FailCase{"UserIdAsText", [] { User::fromJson(obj(R"({"id":"1","name":"a","phone":"p","role":"owner"})")); }},
        FailCase{"UserNullName", [] { User::fromJson(obj(R"({"id":1,"name":null,"phone":"p","role":"owner"})")); }},
        FailCase{"UserActiveAsText",
                 [] { User::fromJson(obj(R"({"id":1,"name":"a","phone":"p","role":"owner","is_active":"yes"})")); }},
        FailCase{"GymUnknownStatus",
                 [] {
                     // Edits the parsed object, since adding a second status to the text would
                     // repeat the key. An unknown gym status is an error, whereas an unknown user
                     // role falls back to staff.
                     auto o = gymWith("");
                     o["status"] = "closed";
                     Gym::fromJson(o);
                 }},
        FailCase{"GymMissingTimezone",
                 [] {
                     // gymWith can just add members, so a missing key is made by removing it after
                     // parsing.
                     auto o = gymWith("");
                     o.remove("timezone");
                     Gym::fromJson(o);
                 }},
        FailCase{"GymSettingsAsText", [] { Gym::fromJson(gymWith(R"("settings": "x")")); }},
        FailCase{"GymPhoneAsNumber", [] { Gym::fromJson(gymWith(R"("phone": 5)")); }},
        FailCase{"SettingsUnknownDigits", [] { GymSettings::fromJson(obj(R"({"digits":"roman"})")); }},
        FailCase{"SettingsDigitsAsNumber", [] { GymSettings::fromJson(obj(R"({"digits":1})")); }},
        FailCase{"SettingsReminderWithText", [] { GymSettings::fromJson(obj(R"({"reminder_days_before":[2,"1"]})")); }},
        FailCase{"SettingsReminderNotList", [] { GymSettings::fromJson(obj(R"({"reminder_days_before":2})")); }},
        FailCase{"WhatsAppLinkedAtNotIso", [] { GymWhatsApp::fromJson(obj(R"({"linked_at":"yesterday"})")); }},
        FailCase{"LegalWithoutVersion", [] { LegalInfo::fromJson(obj(R"({"privacy_url":"https://x"})")); }},
        FailCase{
            "AppUpdateNoteNumber",
            [] { AppUpdate::fromJson(obj(R"({"latest_version":"1","min_supported_version":"1","notes":{"en":3}})")); }},
        FailCase{"AppUpdateWithoutMin", [] { AppUpdate::fromJson(obj(R"({"latest_version":"1"})")); }},
        FailCase{"MeSupportAsText",
                 [] {
                     // User, gym and server time are all valid here, which leaves the text under
                     // support as the one cause of failure. A null there is accepted and reads as
                     // an empty SupportInfo.
                     auto o = obj(R"({"server_time":"2025-03-05T10:00:00Z","support":"call us"})");
                     o["user"] = obj(kUser);
                     o["gym"] = gymWith("");
                     MeResponse::fromJson(o);
                 }},
        FailCase{"MeWithoutServerTime",
                 [] {
                     QJsonObject o{{"user", obj(kUser)}, {"gym", gymWith("")}};
                     MeResponse::fromJson(o);
                 }},
        FailCase{"LoginWithoutToken",
                 [] {
                     QJsonObject o{{"user", obj(kUser)}, {"gym", gymWith("")}};
                     LoginResponse::fromJson(o);
                 }},
        FailCase{"LoginUserNotObject",
                 [] {
                     // The token is present, so the failure comes from the user being a text and
                     // not from the rule of the row above.
                     QJsonObject o{{"token", "t"}, {"user", "u"}, {"gym", gymWith("")}};
                     LoginResponse::fromJson(o);
                 }},
        FailCase{"PlanWithoutType", [] { Plan::fromJson(obj(R"({"id":1,"name":"M","duration_days":30,"price":5})")); }},
        FailCase{"PlanPriceAsText",
                 [] { Plan::fromJson(obj(R"({"id":1,"name":"M","type":"daily","duration_days":1,"price":"5"})")); }},
        FailCase{"PlanActiveAsNumber",
                 [] {
                     Plan::fromJson(
                         obj(R"({"id":1,"name":"M","type":"daily","duration_days":1,"price":5,"is_active":1})"));
                 }},
        FailCase{"PlanBadUpdatedAt",
                 [] {
                     // A plan's updated_at must parse when it is given. CardMessage treats its own
                     // times differently and reads a bad one as none.
                     Plan::fromJson(
                         obj(R"({"id":1,"name":"M","type":"daily","duration_days":1,"price":5,"updated_at":"soon"})"));
                 }},
        FailCase{
            "PriceHistoryWithoutChangedAt",
            [] { PriceHistory::fromJson(obj(R"({"id":1,"plan_id":2,"old_price":3,"new_price":4,"changed_by":5})")); }},
        FailCase{"OpResultUnknownStatus", [] { OpResult::fromJson(obj(R"({"op_id":"a","status":"maybe"})")); }},
        FailCase{"OpResultAdjustedNotObject",
                 [] { OpResult::fromJson(obj(R"({"op_id":"a","status":"applied","adjusted":[1]})")); }},
        FailCase{"PushWithoutServerTime", [] { PushResponse::fromJson(obj(R"({"results":[]})")); }},
        FailCase{"PullWithoutServerTime", [] { PullResponse::fromJson(obj(R"({"data":{},"meta":{}})")); }},
        FailCase{"NotificationWithoutCreatedAt",
                 [] { UserNotification::fromJson(obj(R"({"id":1,"type":"t","title":"a","body":""})")); }},
        FailCase{"WhatsAppLinkWithoutQr",
                 [] { WhatsAppLink::fromJson(obj(R"({"expires_at":"2025-03-05T10:00:00Z"})")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Defaults and fallbacks

TEST(ModelDefaults, GymWithoutSettingsEqualsEmptySettings)
{
    // Covers three ways of giving nothing: settings missing, settings as an empty object, and
    // whatsapp as null. They have to produce equal gyms, so defaults are filled in on reading and
    // leave no trace of which form was used.
    const Gym without = Gym::fromJson(gymWith(""));
    const Gym empty = Gym::fromJson(gymWith(R"("settings": {}, "whatsapp": null)"));
    EXPECT_EQ(without, empty);
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(without), qHash(empty));
    const GymSettings& s = without.settings;
    EXPECT_FALSE(s.staffCanOverridePrice);
    // The default is a real list of two entries, so a missing key differs from an explicit empty
    // list, which stays empty.
    EXPECT_EQ(s.reminderDaysBefore, (QList<qint64>{2, 1}));
    EXPECT_EQ(s.digits, Digits::western);
    EXPECT_EQ(s.membershipNumberPrefix, QString());
    EXPECT_EQ(s.card.templateId, QStringLiteral("plovest-ticket"));
    EXPECT_TRUE(s.card.accentLogo);
    EXPECT_FALSE(s.card.showPhone || s.card.autoSendOnJoin || s.card.resendOnRenewal);
    EXPECT_FALSE(s.card.brandColor.has_value());
    EXPECT_FALSE(s.receipts.autoSend);
    EXPECT_TRUE(s.notifications.expiring && s.notifications.whatsapp && s.notifications.moneyAlerts
                && s.notifications.sync && s.notifications.payments);
    EXPECT_EQ(without.whatsapp.provider, WhatsAppProvider::none);
    EXPECT_EQ(without.whatsapp.status, WhatsAppStatus::unlinked);
    EXPECT_EQ(without.whatsapp.dailyCap, 0);
    // These are optionals, so the test asks whether a value is present, not what it holds.
    EXPECT_FALSE(without.whatsapp.number || without.whatsapp.linkedAt || without.whatsapp.lastError);
}

TEST(ModelDefaults, UnknownEnumTextsFallBackWhereAllowed)
{
    // A role that is present but unknown, or even a number, reads as staff. A missing or null role
    // is refused, as the failure table shows.
    EXPECT_EQ(User::fromJson(obj(R"({"id":1,"name":"a","phone":"p","role":"manager"})")).role, UserRole::staff);
    EXPECT_EQ(User::fromJson(obj(R"({"id":1,"name":"a","phone":"p","role":3})")).role, UserRole::staff);
    EXPECT_TRUE(User::fromJson(obj(R"({"id":1,"name":"a","phone":"p","role":"checkin"})")).isActive);
    const GymWhatsApp w = GymWhatsApp::fromJson(obj(R"({"provider":"telegram","status":"sleeping"})"));
    EXPECT_EQ(w.provider, WhatsAppProvider::none);
    EXPECT_EQ(w.status, WhatsAppStatus::unlinked);
    EXPECT_EQ(GymWhatsApp::fromJson(obj(R"({"provider":"cloud_api"})")).provider, WhatsAppProvider::cloudApi);
    // The fallback depends on the model: an unknown status reads as linking in a WhatsAppLink but
    // as unlinked in GymWhatsApp.
    EXPECT_EQ(WhatsAppLink::fromJson(obj(R"({"qr":"q","expires_at":"2025-03-05T10:00:00Z","status":"odd"})")).status,
              WhatsAppStatus::linking);
    // An unknown type and audience fall back to membership and all. Fractions are cut, not
    // rounded: 30.5 days become 30 and a sort order of 2.7 becomes 2.
    const Plan plan = Plan::fromJson(obj(R"({"id":1,"name":"M","type":"weekly","duration_days":30.5,
                                              "price":5,"audience":"kids","sort_order":2.7})"));
    EXPECT_EQ(plan.type, PlanType::membership);
    EXPECT_EQ(plan.audience, PlanAudience::all);
    EXPECT_EQ(plan.durationDays, 30);
    EXPECT_EQ(plan.sortOrder, 2);
    EXPECT_TRUE(plan.isActive);
    EXPECT_FALSE(plan.currency.has_value());
    // A missing currency is written as an explicit null. The comparison would notice a dropped
    // key, because value() then returns Undefined, which does not equal Null.
    EXPECT_EQ(plan.toJson().value("currency"), QJsonValue(QJsonValue::Null));
}

TEST(ModelDefaults, ReminderListsAndNumbers)
{
    // An empty list is a choice of its own and must not be replaced by the default {2, 1}.
    EXPECT_TRUE(GymSettings::fromJson(obj(R"({"reminder_days_before":[]})")).reminderDaysBefore.isEmpty());
    EXPECT_EQ(GymSettings::fromJson(obj(R"({"reminder_days_before":[3.0, 1]})")).reminderDaysBefore,
              (QList<qint64>{3, 1}));
    // Same entries in another order count as different settings, so equality compares the lists
    // position by position.
    GymSettings a;
    GymSettings b;
    a.reminderDaysBefore = {2, 1};
    b.reminderDaysBefore = {1, 2};
    EXPECT_NE(a, b);
}

// Numbers keep their integer part across the whole signed 64-bit range; anything an
// integer cannot hold is refused like a value of the wrong type.
TEST(ModelNumbers, IntegersKeepTheWholeRangeAndRefuseTheRest)
{
    struct Case {
        // Kept as text and placed in the JSON unquoted, so the number goes through the JSON parser
        // exactly as written.
        const char* id;
        std::optional<qint64> expected;
    };
    // Doubles just below 2^63 lie 1024 apart, so 2^63 - 1024 = 9223372036854774784 is the largest
    // that fits. The lower bound -2^63 is itself a double and a valid qint64, so it is accepted,
    // while 2^63 is one too many.
    const QList<Case> cases{
        {"12.9", 12},
        {"-12.9", -12},
        {"9100000000000000000", Q_INT64_C(9100000000000000000)},
        {"9223372036854774784", Q_INT64_C(9223372036854774784)},  // the last double below 2^63
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::nullopt},  // reads as 2^63
        {"1e19", std::nullopt},
        {"-1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the number's text to any failure message, since all cases share the same lines.
        SCOPED_TRACE(c.id);
        const QJsonObject o =
            obj((std::string(R"({"name":"a","phone":"p","role":"owner","id":)") + c.id + "}").c_str());
        if (c.expected) {
            EXPECT_EQ(User::fromJson(o).id, *c.expected);
        } else {
            EXPECT_THROW(User::fromJson(o), FormatError);
        }
    }
}

TEST(ModelDefaults, MeResponseOptionalBlocks)
{
    // Holds the required keys plus a null support; legal, app_update, the password flag and the
    // unread count are left out to reach their defaults.
    QJsonObject o{{"user", obj(kUser)},
                  {"gym", gymWith("")},
                  {"server_time", "2025-03-05T10:00:00Z"},
                  {"support", QJsonValue(QJsonValue::Null)}};
    const MeResponse me = MeResponse::fromJson(o);
    // Null support becomes an empty SupportInfo, while the missing legal and app_update blocks
    // stay unset, so the two kinds of optional block differ after reading.
    EXPECT_EQ(me.support, SupportInfo{});
    EXPECT_FALSE(me.legal.has_value());
    EXPECT_FALSE(me.appUpdate.has_value());
    EXPECT_FALSE(me.mustChangePassword);
    EXPECT_EQ(me.notificationsUnread, 0);
    const QJsonObject written = me.toJson();
    // Stops here if a key was dropped, so the two checks below speak of keys that were written as
    // null.
    ASSERT_TRUE(written.contains("legal") && written.contains("app_update"));
    EXPECT_TRUE(written.value("legal").isNull());
    EXPECT_TRUE(written.value("app_update").isNull());
    EXPECT_TRUE(AppUpdate::fromJson(obj(R"({"latest_version":"1.1","min_supported_version":"1.0"})")).notes.isEmpty());
}

TEST(ModelDefaults, NotificationDataBecomesTexts)
{
    // Values of different types become texts: 1500 turns into "1500" and true into "true", while
    // the null entry is dropped. The id 4.0 has no fraction and reads as 4.
    const auto a = UserNotification::fromJson(obj(R"({"id":4.0,"type":"payment_recorded","title":"t","body":"",
        "data":{"payment_id":"p1","amount":1500,"paid":true,"gone":null},"created_at":"2025-03-05T10:00:00Z"})"));
    EXPECT_EQ(a.id, 4);
    EXPECT_EQ(a.data, (QMap<QString, QString>{{"payment_id", "p1"}, {"amount", "1500"}, {"paid", "true"}}));
    // The same data in another order and without the null entry; since entries are kept by key and
    // null leaves nothing behind, both notifications are equal.
    const auto b = UserNotification::fromJson(obj(R"({"id":4,"type":"payment_recorded","title":"t","body":"",
        "data":{"paid":true,"amount":1500,"payment_id":"p1"},"created_at":"2025-03-05T10:00:00Z"})"));
    EXPECT_EQ(a, b);
    // Data that is not an object reads as empty instead of failing. The adjusted field of OpResult
    // is stricter and refuses a value of the wrong type.
    EXPECT_TRUE(UserNotification::fromJson(obj(R"({"id":1,"type":"t","title":"a","body":"b","data":"x",
        "created_at":"2025-03-05T10:00:00Z"})"))
                    .data.isEmpty());
}

TEST(ModelDefaults, PullResponseKeepsOnlyListsAndComparesDeeply)
{
    // note holds a text and not a list, so it is skipped without an error. has_more is missing and
    // reads as false.
    const char* text = R"({"data":{"members":[{"id":"a"},{"id":"b"}],"note":"skip me"},
                           "meta":{"next_cursor":"12","server_time":"2025-03-05T10:00:00Z"}})";
    // The text is parsed twice so that the two answers have separate storage and equality has to
    // compare their contents.
    const PullResponse a = PullResponse::fromJson(obj(text));
    const PullResponse b = PullResponse::fromJson(obj(text));
    EXPECT_EQ(a.data.keys(), QStringList{"members"});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.hasMore);
    EXPECT_EQ(a.nextCursor, QStringLiteral("12"));
    PullResponse reordered = a;
    // Changes the copy alone, because Qt's containers detach when written to. The lists hold the
    // same rows afterwards, so the inequality shows that row order counts.
    std::swap(reordered.data["members"][0], reordered.data["members"][1]);
    EXPECT_NE(a, reordered);
    // A missing data block reads as no lists at all, but server_time is still needed.
    EXPECT_EQ(PullResponse::fromJson(obj(R"({"meta":{"server_time":"2025-03-05T10:00:00Z"}})")).data.size(), 0);
}

TEST(ModelDefaults, OpResultEqualityLooksIntoAdjusted)
{
    OpResult a;
    a.opId = "x";
    OpResult b = a;
    EXPECT_EQ(a, b);
    // From here the two results differ just inside the nested object, A-1 against A-2, so a
    // comparison that merely asked whether adjusted is present would call them equal.
    a.adjusted = QJsonObject{{"membership_number", "A-1"}};
    b.adjusted = QJsonObject{{"membership_number", "A-2"}};
    EXPECT_NE(a, b);
}

// ---- Round trips: what the writer emits, the reader gives back equal.

TEST(ModelRoundTrip, EveryReadableModel)
{
    // Many fields are set away from their defaults. If the writer or the reader lost one of them,
    // it would come back as its default and the equality check would fail. Give a new field such a
    // value here too.
    Gym gym = Gym::fromJson(gymWith(R"("phone": "+963944000000", "logo_url": "https://x/logo.png")"));
    gym.settings.reminderDaysBefore = {5, 3, 1};
    gym.settings.digits = Digits::eastern;
    gym.settings.card.brandColor = "#12AB34";
    gym.settings.notifications.sync = false;
    gym.whatsapp.provider = WhatsAppProvider::cloudApi;
    gym.whatsapp.status = WhatsAppStatus::connected;
    // The 250 ms show that the fraction of a second survives being written and read.
    gym.whatsapp.linkedAt = utc("2025-03-05T10:00:00.250Z");
    gym.whatsapp.number = "+963944000009";
    gym.whatsapp.dailyCap = 250;
    const User user{9, "Sami", "+963944000002", UserRole::checkin, false};
    // Filled by position, so the values follow the order in which the struct declares its fields.
    // Swapping two fields of the same type there would move values without a compile error.
    MeResponse me{user,
                  gym,
                  utc("2025-03-05T10:00:00Z"),
                  true,
                  SupportInfo{"+1", std::nullopt, "a@b.c"},
                  LegalInfo{"https://p", std::nullopt, "3"},
                  4,
                  AppUpdate{"1.2.0", "1.0.0", "https://d/x.exe", {{"ar", "ملاحظات"}, {"en", "Notes"}}}};

    EXPECT_EQ(User::fromJson(user.toJson()), user);
    EXPECT_EQ(Gym::fromJson(gym.toJson()), gym);
    EXPECT_EQ(GymSettings::fromJson(gym.settings.toJson()), gym.settings);
    EXPECT_EQ(GymWhatsApp::fromJson(gym.whatsapp.toJson()), gym.whatsapp);
    EXPECT_EQ(MeResponse::fromJson(me.toJson()), me);
    // Repeats the trip with both blocks unset: they are written as null and must be read back as
    // unset, not as empty blocks.
    me.legal.reset();
    me.appUpdate.reset();
    EXPECT_EQ(MeResponse::fromJson(me.toJson()), me);
    // toJson has to keep the token for this trip to succeed, in contrast to toString, which
    // redacts it.
    const LoginResponse login{"secret-token", user, gym};
    EXPECT_EQ(LoginResponse::fromJson(login.toJson()), login);

    const Plan plan{
        3, "Monthly", PlanType::daily, 1, 150000, "SYP", false, 4, PlanAudience::female, utc("2025-01-02T03:04:05Z")};
    EXPECT_EQ(Plan::fromJson(plan.toJson()), plan);
    const PriceHistory history{1, 3, 100, 200, 9, utc("2025-01-02T03:04:05Z")};
    EXPECT_EQ(PriceHistory::fromJson(history.toJson()), history);
    const WhatsAppLink link{"data:image/png;base64,AAA", "1234-5678", utc("2025-01-02T03:04:05Z"),
                            WhatsAppStatus::connected};
    EXPECT_EQ(WhatsAppLink::fromJson(link.toJson()), link);
    const OpResult result{
        "op", OpStatus::rejected, "duplicate", utc("2025-01-02T03:04:05Z"), QJsonObject{{"k", 1}}, "m-1", "phone"};
    EXPECT_EQ(OpResult::fromJson(result.toJson()), result);
    // Nests the result from above, so the list's items go through their own writer and reader as
    // well.
    const PushResponse push{{result}, utc("2025-01-02T03:04:05Z"), "c9"};
    EXPECT_EQ(PushResponse::fromJson(push.toJson()), push);
    const UserNotification note{
        5, "sync", "T", "B", {{"a", "1"}}, utc("2025-01-02T03:04:05Z"), utc("2025-01-01T03:04:05Z")};
    EXPECT_EQ(UserNotification::fromJson(note.toJson()), note);
}

TEST(ModelWriters, EmitEveryKeyInOrderWithNulls)
{
    // A default object has unset optionals, yet it still writes 7 keys, with null for number and
    // linked_at. The count catches a key that is left out, and it has to be raised when a field is
    // added.
    const QJsonObject w = GymWhatsApp{}.toJson();
    EXPECT_EQ(w.size(), 7);
    EXPECT_TRUE(w.value("number").isNull());
    EXPECT_TRUE(w.value("linked_at").isNull());
    EXPECT_EQ(w.value("provider").toString(), QStringLiteral("none"));
    EXPECT_EQ(Plan{}.toJson().keys().size(), 10);
    const DeviceInfo device{"id-1", "DESK", "windows", "1.0.0"};
    EXPECT_EQ(devicePayload(device),
              (QJsonObject{{"id", "id-1"}, {"name", "DESK"}, {"platform", "windows"}, {"app_version", "1.0.0"}}));
    SyncOp op{"o1", "checkin.create", utc("2025-03-05T10:00:00Z"), 7, QJsonObject{{"id", "m"}}};
    // Milliseconds are written even when they are zero: 10:00:00Z goes out as 10:00:00.000Z.
    EXPECT_EQ(op.toJson().value("device_time").toString(), QStringLiteral("2025-03-05T10:00:00.000Z"));
    EXPECT_EQ(op.toJson().value("performed_by").toInt(), 7);
}

// ---- Text forms

TEST(ModelText, FollowsTheContract)
{
    // The whole text is compared, so field order, spacing, null for unset optionals and the enum's
    // type name before its value are all fixed.
    EXPECT_EQ(GymWhatsApp{}.toString(),
              QStringLiteral("GymWhatsApp(number: null, provider: WhatsAppProvider.none, status: "
                             "WhatsAppStatus.unlinked, linkedAt: null, lastError: null, dailyCap: 0, sentToday: 0)"));
    EXPECT_EQ((User{1, "A", "+1", UserRole::staff, true}).toString(),
              QStringLiteral("User(id: 1, name: A, phone: +1, role: UserRole.staff, isActive: true)"));
}

TEST(ModelText, LoginResponseNeverShowsTheToken)
{
    // The token's text appears nowhere else in the response, so finding it in the output could
    // mean just one thing: it leaked from the token field.
    const LoginResponse login{"tok-SECRET-123", User{}, Gym::fromJson(gymWith(""))};
    EXPECT_FALSE(login.toString().contains(QStringLiteral("tok-SECRET-123")));
    // Also checks that the marker stands in the token's place; leaving the field out would pass
    // the check above but fail here.
    EXPECT_TRUE(login.toString().startsWith(QStringLiteral("LoginResponse(token: <redacted>, user: User(")));
}

TEST(ModelHash, EqualValuesHashAlikeAcrossSeparateLists)
{
    GymSettings a;
    GymSettings b;
    // The two lists are built in different ways and share no storage, so equal hashes have to come
    // from the elements and not from the list's address.
    a.reminderDaysBefore = QList<qint64>{4, 2};
    b.reminderDaysBefore = QList<qint64>() << 4 << 2;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The users differ just in their id. Equal hashes would collapse to one entry in the set, so a
    // size of 2 means that the id takes part in the hash.
    QSet<size_t> hashes{qHash(User{1, "a", "p", UserRole::owner, true}),
                        qHash(User{2, "a", "p", UserRole::owner, true})};
    EXPECT_EQ(hashes.size(), 2);
}

// An instant reads when it lies within the years 1 to 9999 once in UTC; an offset that
// carries it out has no written form to send or store back, so it fails like a bad text.
TEST(ModelInstants, ReadWithinTheYearsOneTo9999InUtc)
{
    struct Case {
        const char* text;
        bool reads;
    };
    // The offset decides: 20:00-03:00 on the last day is 23:00 UTC and fits, but 23:30-05:00 is
    // 04:30 on 1 January 10000. At the other end 05:00+05:00 is exactly the first instant, while
    // 00:30+05:00 falls on the day before it.
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", true},      {"9999-12-31T23:59:59.999Z", true},   {"9999-12-31T20:00:00-03:00", true},
        {"0001-01-01T05:00:00+05:00", true}, {"9999-12-31T23:30:00-05:00", false}, {"0001-01-01T00:30:00+05:00", false},
        // Digits past the millisecond are cut, never rounded into the next second (or year).
        {"9999-12-31T23:59:59.9999995Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QJsonObject link{{"qr", "x"}, {"expires_at", QString::fromLatin1(c.text)}};
        if (c.reads) {
            const WhatsAppLink read = WhatsAppLink::fromJson(link);
            EXPECT_EQ(WhatsAppLink::fromJson(read.toJson()), read);
            // Characters 17 and 18 of the text are the seconds. The offsets are whole hours and
            // leave them alone, so the row ending in 59.9999995 must still read as 59.
            EXPECT_EQ(read.expiresAt.time().second(), QString::fromLatin1(c.text).mid(17, 2).toInt());
        } else {
            EXPECT_THROW(WhatsAppLink::fromJson(link), FormatError);
        }
        // The card message reads its times leniently: one out of range counts as none.
        const CardMessage m = CardMessage::fromJson(QJsonObject{{"sent_at", QString::fromLatin1(c.text)}});
        EXPECT_EQ(m.sentAt.has_value(), c.reads);
        // Runs for rows in and out of range, so a message without a sent time has to survive the
        // trip as well.
        EXPECT_EQ(CardMessage::fromJson(m.toJson()), m);
    }
}

TEST(CardMessages, ReadLenientlyButRefuseForeignTypes)
{
    // sent_at holds "later", which is no instant, and the message still reads with the time unset.
    // The status is kept as plain text, so skipped comes through unchanged.
    const CardMessage m = CardMessage::fromJson(obj(R"({"id":5,"member_id":"m1","status":"skipped",
        "error":"whatsapp_daily_cap","sent_at":"later","created_at":"2025-03-05T12:00:00+02:00"})"));
    EXPECT_EQ(m.status, QStringLiteral("skipped"));
    EXPECT_EQ(m.error, QStringLiteral("whatsapp_daily_cap"));
    EXPECT_FALSE(m.sentAt.has_value());
    // 12:00 at +02:00 is 10:00 UTC, so the time is compared as an instant and not by its written
    // hour.
    EXPECT_EQ(m.createdAt, utc("2025-03-05T10:00:00Z"));
    // Even an empty object is accepted; the status then starts as pending.
    EXPECT_EQ(CardMessage::fromJson(QJsonObject()).status, QStringLiteral("pending"));
    EXPECT_EQ(CardMessage::fromJson(m.toJson()), m);
    // Leniency stops at the type: an id given as text or a recipient given as a number is refused,
    // while null, as for channel below, counts as not given.
    EXPECT_THROW(CardMessage::fromJson(obj(R"({"id":"5"})")), FormatError);
    EXPECT_THROW(CardMessage::fromJson(obj(R"({"recipient":7})")), FormatError);
    EXPECT_NO_THROW(CardMessage::fromJson(obj(R"({"channel":null})")));
}
