// A tapped row of the notifications screen goes through the app's one opener and lands
// where its type and route say: a payment on its receipt, an expiring member on the
// member, an update on its download.
#include "app/sync/views/notifications_views.h"
#include "tests/push/push_test_support.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::syncviews;
using korvane::test::PushHarness;

namespace {

// Taps one local row per case and checks where the app ends up. Each case builds a row, hands it
// to a notifications screen and calls openItem, whose open port passes the resulting message to
// the harness's push service. The harness records navigation and launched links, and these two
// lists are the whole result. The tap has to act synchronously, since the lists are compared
// straight after it with no spinning.
db::UserNotificationRow row(qint64 id, const char* type, const char* data)
{
    db::UserNotificationRow r;
    r.id = id;
    r.type = QString::fromLatin1(type);
    r.title = QStringLiteral("Row %1").arg(id);
    r.body = QStringLiteral("Body");
    r.data = QString::fromLatin1(data);
    r.createdAt = db::DateTime::fromMicrosUtc(1'700'000'000'000'000LL + id);
    return r;
}

TEST(NotificationsOpen, ATappedRowOpensWhatItsTypeAndRouteName)
{
    // Both lists are compared in full and in order, so an empty one asserts that nothing of that
    // kind happened.
    struct Case {
        const char* name;
        frame::UserRole role;
        const char* type;
        const char* data;
        QStringList navigation;
        QStringList launched;
    };
    // The route is not followed blindly: device_offline carries "/members" yet lands on
    // "/settings", and "/reports/expiring" becomes "/accounts/expiring". A row with nothing to
    // open still goes to "/checkin".
    const Case cases[] = {
        {"payment",
         frame::UserRole::staff,
         "payment_recorded",
         R"({"payment_id": "p-41", "member_id": "m-7"})",
         {"go /members/m-7", "push receipt p-41"},
         {}},
        {"expiring member",
         frame::UserRole::staff,
         "expiring_soon",
         R"({"route": "/members/m-3", "member_id": "m-3"})",
         {"go /members/m-3"},
         {}},
        {"expiring list for the owner",
         frame::UserRole::owner,
         "subscriptions_expiring",
         R"({"route": "/reports/expiring"})",
         {"go /accounts/expiring"},
         {}},
        {"whatsapp link",
         frame::UserRole::owner,
         "whatsapp_disconnected",
         R"({"route": "/settings/whatsapp"})",
         {"go /settings/whatsapp"},
         {}},
        {"device offline", frame::UserRole::owner, "device_offline", R"({"route": "/members"})", {"go /settings"}, {}},
        {"sync", frame::UserRole::staff, "sync_stale", R"({"route": "/sync"})", {"go /checkin"}, {}},
        {"update",
         frame::UserRole::staff,
         "app_update",
         R"({"url": "https://dl.example/k-3.exe"})",
         {},
         {"https://dl.example/k-3.exe"}},
        {"nothing to open", frame::UserRole::owner, "custom_price", "{}", {"go /checkin"}, {}},
    };
    qint64 id = 0;
    for (const Case& k : cases) {
        // A fresh harness for each case keeps one case's recorded navigation out of the next.
        PushHarness h;
        h.ready(k.role);
        NotificationsScreenController screen;
        NotificationsScreenPorts p;
        // The rows are unread, so a tap also marks them; this port succeeds without doing
        // anything.
        p.markRead = [](qint64) -> QCoro::Task<void> { co_return; };
        p.open = [&h](const frame::PushMessage& m) { h.service().openPushMessage(m); };
        screen.setPorts(std::move(p));
        screen.setLocal({row(++id, k.type, k.data)});
        screen.openItem(id);
        EXPECT_EQ(h.navigation, k.navigation) << k.name;
        EXPECT_EQ(h.launcher->launched, k.launched) << k.name;
    }
}

}  // namespace
