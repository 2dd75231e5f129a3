// Where opened messages lead: the link table for every role, the message scenarios,
// and messages from outside carrying hostile ids.
#include "app/sync/notifications/push_routing.h"
#include "push_test_support.h"

#include <gtest/gtest.h>

namespace korvane::sync {
namespace {

using frame::UserRole;
using test::message;
using test::PushHarness;

// The longest id that is accepted; the one below is a single character too long. Both are used for
// member and payment ids.
const QString id64 = QString(64, QLatin1Char('a'));
const QString id65 = QString(65, QLatin1Char('a'));

TEST(PushRouting, LinkTableForEveryRole)
{
    // One expected route per role. No link and an empty link are separate cases, as a message may
    // lack the key or carry it empty.
    struct Case {
        std::optional<QString> link;
        QString owner;
        QString staff;
        QString checkin;
    };
    // "/checkin" is where a link leads when it is unknown, malformed or not for the role. An id
    // may hold letters, digits and hyphens, so "a_b" fails, and "new" is refused although it has
    // the right form. "  /members//7/  " is trimmed and its double slash closed up to give
    // "/members/7", but two slashes at the very start mark a host and are refused.
    const std::vector<Case> cases = {
        {"/reports/expiring", "/accounts/expiring", "/members", "/checkin"},
        {"/reports", "/accounts", "/checkin", "/checkin"},
        {"/settings/whatsapp", "/settings/whatsapp", "/checkin", "/checkin"},
        {"/settings/devices", "/settings", "/checkin", "/checkin"},
        {"/members", "/members", "/members", "/checkin"},
        {"/sync", "/checkin", "/checkin", "/checkin"},
        {"/members/A1-b2", "/members/A1-b2", "/members/A1-b2", "/checkin"},
        {"/members/" + id64, "/members/" + id64, "/members/" + id64, "/checkin"},
        {"/members/" + id65, "/checkin", "/checkin", "/checkin"},
        {"/members/new", "/checkin", "/checkin", "/checkin"},
        {"/members/_", "/checkin", "/checkin", "/checkin"},
        {"/members/a_b", "/checkin", "/checkin", "/checkin"},
        {"/members/5/edit", "/checkin", "/checkin", "/checkin"},
        {"/reports/expiring/more", "/checkin", "/checkin", "/checkin"},
        // Extra slashes, white space, query and fragment change nothing.
        {"//reports///expiring/", "/checkin", "/checkin", "/checkin"},  // a host named "reports"
        {"/reports///expiring/", "/accounts/expiring", "/members", "/checkin"},
        {"  /members//7/  ", "/members/7", "/members/7", "/checkin"},
        {"/reports?period=month#top", "/accounts", "/checkin", "/checkin"},
        // Links never leave the app.
        {"https://evil.example/members/5", "/checkin", "/checkin", "/checkin"},
        {"//evil.example/members", "/checkin", "/checkin", "/checkin"},
        {"members:5", "/checkin", "/checkin", "/checkin"},
        {"javascript:alert(1)", "/checkin", "/checkin", "/checkin"},
        {"/members/%zz", "/checkin", "/checkin", "/checkin"},
        {"", "/checkin", "/checkin", "/checkin"},
        {std::nullopt, "/checkin", "/checkin", "/checkin"},
    };
    for (const Case& c : cases) {
        const QString name = c.link.value_or("<none>");
        // The flag asks for the owner's answer or the staff's. The check-in role has no answer of
        // its own here, so its column is tested only through an opened message below.
        EXPECT_EQ(routeForLink(c.link, true), c.owner) << name.toStdString();
        EXPECT_EQ(routeForLink(c.link, false), c.staff) << name.toStdString();
        // And where an opened message with that route really leads each role.
        for (const auto& [role, expected] : {std::pair{UserRole::owner, c.owner}, std::pair{UserRole::staff, c.staff},
                                             std::pair{UserRole::checkin, c.checkin}}) {
            // A new harness for each role, so the navigation list holds what this one message did
            // and nothing else.
            PushHarness h;
            h.ready(role);
            QVariantMap data{{"type", "reminder"}};
            // With no link the key is left out altogether, not sent as an empty text.
            if (c.link) data.insert("route", *c.link);
            h.service().openPushMessage(message(data));
            // Compared as a whole list: exactly one move, with nothing pushed on top.
            EXPECT_EQ(h.navigation, QStringList{"go " + expected}) << name.toStdString() << " role " << int(role);
        }
    }
}

// A message needs both the finished start-up and a session before it can lead anywhere. The three
// harnesses hold back one, the other, and then drop the message by a sign-out.
TEST(PushRouting, MessageBeforeStartUpIsHeldAndTheLaterOneWins)
{
    PushHarness h;
    h.service();
    h.signIn(UserRole::owner);
    h.service().openPushMessage(message({{"route", "/members"}}));
    h.service().openPushMessage(message({{"route", "/reports"}}));
    EXPECT_TRUE(h.navigation.isEmpty());
    EXPECT_TRUE(h.service().hasPendingMessage());
    h.bootstrapDone();
    // "/reports" became the owner's "/accounts". The single entry shows that the earlier
    // "/members" was replaced, not queued.
    EXPECT_EQ(h.navigation, QStringList{"go /accounts"});
    EXPECT_FALSE(h.service().hasPendingMessage());

    // Started, but the session still loading: held until the session arrives.
    PushHarness loading;
    loading.service();
    loading.bootstrapDone();
    loading.service().openPushMessage(message({{"route", "/members/9"}}));
    EXPECT_TRUE(loading.navigation.isEmpty());
    // Here the session is the last thing to arrive, so signing in is what releases the message.
    loading.signIn(UserRole::staff);
    EXPECT_EQ(loading.navigation, QStringList{"go /members/9"});

    // A sign-out drops a held message.
    PushHarness dropped;
    dropped.service();
    dropped.service().openPushMessage(message({{"route", "/members/9"}}));
    // The sign-out comes before the start-up ends, while the message is still held. The staff user
    // who signs in next must not be taken to a page meant for the session before.
    dropped.signOut();
    dropped.bootstrapDone();
    dropped.signIn(UserRole::staff);
    EXPECT_TRUE(dropped.navigation.isEmpty());
}

TEST(PushRouting, MessageScenarios)
{
    struct Case {
        const char* name;
        UserRole role;
        QVariantMap data;
        QStringList navigation;
        int syncs;
    };
    const QVariantMap payment{{"type", "payment_recorded"}, {"payment_id", "p-41"}, {"member_id", "m-7"}};
    // The harness's gym is 5, so 6 is a foreign one. Its "/sync" route is there to show that a
    // foreign message starts no sync either, whatever it carries.
    QVariantMap otherGym = payment;
    otherGym.insert("gym_id", "6");
    otherGym.insert("route", "/sync");
    QVariantMap sameGym = payment;
    // A number on purpose, where the other cases use text: ids are compared as texts, so 5 and "5"
    // are the same gym.
    sameGym.insert("gym_id", 5);
    // A good payment opens the member, puts the receipt on top and starts one sync, but does none
    // of this for the check-in role. A bad member id costs only the member page, so the list opens
    // under the receipt. A bad payment id makes the message no payment at all, and its route
    // decides: "/members" when given, "/checkin" when not. For "device_offline" the type outranks
    // the route, and " /sync " syncs after trimming though it has no page of its own.
    const std::vector<Case> cases = {
        {"payment for staff", UserRole::staff, payment, {"go /members/m-7", "push receipt p-41"}, 1},
        {"payment for the owner", UserRole::owner, payment, {"go /members/m-7", "push receipt p-41"}, 1},
        {"payment for checkin", UserRole::checkin, payment, {"go /checkin"}, 0},
        {"payment of this gym", UserRole::staff, sameGym, {"go /members/m-7", "push receipt p-41"}, 1},
        {"another gym", UserRole::owner, otherGym, {"go /checkin"}, 0},
        {"another gym, plain route", UserRole::owner, {{"gym_id", "6"}, {"route", "/reports"}}, {"go /checkin"}, 0},
        {"sync of this gym", UserRole::staff, {{"gym_id", "5"}, {"route", " /sync "}}, {"go /checkin"}, 1},
        {"device offline, owner",
         UserRole::owner,
         {{"type", "device_offline"}, {"route", "/members"}},
         {"go /settings"},
         0},
        {"device offline, staff",
         UserRole::staff,
         {{"type", "device_offline"}, {"route", "/members"}},
         {"go /checkin"},
         0},
        {"device offline, other gym",
         UserRole::owner,
         {{"type", "device_offline"}, {"gym_id", "6"}},
         {"go /checkin"},
         0},
        // Ids from outside: a bad member id leads to the list, a bad payment id is no payment.
        {"member id with a slash",
         UserRole::staff,
         {{"type", "payment_recorded"}, {"payment_id", "p-1"}, {"member_id", "../settings"}},
         {"go /members", "push receipt p-1"},
         1},
        {"member id of 65",
         UserRole::staff,
         {{"type", "payment_recorded"}, {"payment_id", "p-1"}, {"member_id", id65}},
         {"go /members", "push receipt p-1"},
         1},
        {"no member id",
         UserRole::staff,
         {{"type", "payment_recorded"}, {"payment_id", id64}},
         {"go /members", "push receipt " + id64},
         1},
        {"payment id with a slash",
         UserRole::staff,
         {{"type", "payment_recorded"}, {"payment_id", "1/../../x"}, {"member_id", "m-7"}, {"route", "/members"}},
         {"go /members"},
         0},
        {"payment id of 65",
         UserRole::staff,
         {{"type", "payment_recorded"}, {"payment_id", id65}, {"member_id", "m-7"}},
         {"go /checkin"},
         0},
        {"empty payment id",
         UserRole::owner,
         {{"type", "payment_recorded"}, {"payment_id", ""}, {"member_id", "m-7"}, {"route", "/reports"}},
         {"go /accounts"},
         0},
    };
    for (const Case& c : cases) {
        PushHarness h;
        h.ready(c.role);
        h.service().openPushMessage(message(c.data));
        // The order counts: the page underneath is set first and the receipt is pushed over it.
        EXPECT_EQ(h.navigation, c.navigation) << c.name;
        EXPECT_EQ(h.syncs, c.syncs) << c.name;
    }
}

// Two states in which a message is dropped and not held: signed in but due to change the password,
// and signed out.
TEST(PushRouting, NothingOpensForAUserWhoMustChangeThePasswordOrWithoutSession)
{
    for (bool signedOut : {false, true}) {
        PushHarness h;
        h.service();
        h.bootstrapDone();
        if (signedOut) {
            h.signOut();
        } else {
            h.signIn(UserRole::owner, true);
        }
        // Each of the two messages would start a sync for a normal session, and the second would
        // also navigate, so the zero counts below mean something.
        h.service().openPushMessage(message({{"route", "/sync"}}));
        h.service().openPushMessage(
            message({{"type", "payment_recorded"}, {"payment_id", "p-1"}, {"member_id", "m-1"}}));
        EXPECT_TRUE(h.navigation.isEmpty()) << signedOut;
        EXPECT_EQ(h.syncs, 0) << signedOut;
        // Nothing may stay behind, or it would open later, once the password is changed or someone
        // signs in.
        EXPECT_FALSE(h.service().hasPendingMessage()) << signedOut;
    }
}

TEST(PushRouting, UpdateMessageOpensItsAddressEvenSignedOut)
{
    struct Case {
        const char* name;
        QVariantMap data;
        std::optional<QString> storedDownload;
        bool signedIn;
        QStringList launched;
    };
    // The message's own url comes first, then the stored address, then the installer on the web
    // address. The last case has an unsafe url and no stored address and still launches nothing: a
    // refused url does not fall through to the next choice.
    const std::vector<Case> cases = {
        {"its own url",
         {{"url", "https://dl.example/k-3.exe"}},
         "https://stored.example/k.exe",
         true,
         {"https://dl.example/k-3.exe"}},
        {"stored address", {}, "https://stored.example/k.exe", true, {"https://stored.example/k.exe"}},
        {"stored address, signed out", {}, "https://stored.example/k.exe", false, {"https://stored.example/k.exe"}},
        {"installer address", {}, std::nullopt, false, {"https://korvane.example/download/korvane-setup.exe"}},
        {"an unsafe url never reaches the launcher", {{"url", "file:///C:/Windows/evil.exe"}}, std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        PushHarness h;
        h.service();
        h.bootstrapDone();
        if (c.signedIn) {
            h.signIn(UserRole::checkin, true);  // neither the role nor the password matters
        } else {
            h.signOut();
        }
        if (c.storedDownload) {
            // Awaited so that the address is stored before the message asks for it.
            test::await(h.c->read(settings::updateInfoProvider)
                            .save(settings::UpdateInfo{.latestVersion = "3.0.0",
                                                       .minSupportedVersion = "1.0.0",
                                                       .downloadUrl = *c.storedDownload,
                                                       .notes = {}}));
        }
        QVariantMap data = c.data;
        data.insert("type", "app_update");
        // A route that would take the owner to "/accounts" in another message. The empty
        // navigation below shows that an update message ignores it.
        data.insert("route", "/reports");
        h.service().openPushMessage(message(data));
        EXPECT_EQ(h.launcher->launched, c.launched) << c.name;
        EXPECT_TRUE(h.navigation.isEmpty()) << c.name;
    }
}

// Values arrive in several types and are kept as texts: 12 becomes "12" and true becomes "true". A
// value that is not set is left out of the data.
TEST(PushRouting, RemoteMessageReadsItsDataAsTexts)
{
    const frame::PushMessage m = message({{"type", "payment_recorded"},
                                          {"route", ""},
                                          {"gym_id", 12},
                                          {"member_id", 7},
                                          {"flag", true},
                                          {"x", QVariant()}},
                                         "Paid", {});
    EXPECT_EQ(m.title, std::optional<QString>("Paid"));
    EXPECT_EQ(m.body, std::nullopt);
    EXPECT_EQ(m.type, std::optional<QString>("payment_recorded"));
    // An empty route counts as none here, yet the key stays in the data below with its empty text.
    EXPECT_EQ(m.route, std::nullopt);
    EXPECT_EQ(m.gymId, std::optional<QString>("12"));
    // The whole map is compared, so a leftover "x" or a value still held as a number would fail.
    EXPECT_EQ(
        m.data,
        (QVariantMap{
            {"type", "payment_recorded"}, {"route", ""}, {"gym_id", "12"}, {"member_id", "7"}, {"flag", "true"}}));
}

}  // namespace
}  // namespace korvane::sync
