// The bell's badge and tooltip, the screen's rows and what a tapped row hands to the
// opener, and the screen's flags when its server calls fail, with those calls in the
// test's hands.
#include "app/server/api_error.h"
#include "app/sync/views/notifications_views.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace korvane;
using namespace korvane::syncviews;
using korvane::test::spinUntil;

namespace {

// Checks the notifications views without a server or database: first the pure functions for badge,
// tooltip, icon, row merging and the message for the opener, then the screen controller. The
// controller reaches the outside through ports, which ScreenRig fills with coroutines that record
// their arguments, wait for a release flag and then answer or throw as the test says. Holding the
// flag down lets a test look at the state in mid-call; raising it and spinning the event loop lets
// the call finish. This helper's gym is always Arabic in language, so only its digits vary.
frame::GymContext gym(bool eastern)
{
    return frame::GymContext(QStringLiteral("ar"),
                             eastern ? frame::DigitSetting::eastern : frame::DigitSetting::western,
                             QStringLiteral("Asia/Damascus"));
}

TEST(NotificationsBell, BadgeShowsNothingAtZeroAndStopsAt99)
{
    // The cap applies before the digits are chosen and adds no plus sign: 150 gives "99" in
    // western digits and "٩٩" in eastern ones. Zero gives an empty text.
    const struct {
        qint64 count;
        bool eastern;
        const char16_t* badge;
    } cases[] = {
        {0, false, u""},     {1, false, u"1"},   {99, false, u"99"}, {100, false, u"99"},
        {150, false, u"99"}, {150, true, u"٩٩"}, {7, true, u"٧"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bellBadgeText(c.count, gym(c.eastern)), QString::fromUtf16(c.badge)) << c.count;
    }
}

TEST(NotificationsBell, TooltipTakesThePluralFormOfEachLanguageInTheGymsDigits)
{
    // The language comes from the third argument and the digits from the gym, so English with 11
    // can read "١١ unread notifications". Arabic writes one and two as words without a digit,
    // takes the plural at 5, and a singular noun at 11 and 100.
    const struct {
        qint64 count;
        bool english;
        bool eastern;
        const char16_t* tooltip;
    } cases[] = {
        {0, true, false, u"No unread notifications"}, {1, true, false, u"1 unread notification"},
        {2, true, false, u"2 unread notifications"},  {11, true, true, u"١١ unread notifications"},
        {0, false, true, u"لا إشعارات غير مقروءة"},   {1, false, true, u"إشعار واحد غير مقروء"},
        {2, false, true, u"إشعاران غير مقروءان"},     {5, false, true, u"٥ إشعارات غير مقروءة"},
        {11, false, true, u"١١ إشعاراً غير مقروء"},    {11, false, false, u"11 إشعاراً غير مقروء"},
        {100, false, true, u"١٠٠ إشعاراً غير مقروء"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bellTooltip(c.count, gym(c.eastern), c.english), QString::fromUtf16(c.tooltip))
            << c.count << (c.english ? " en" : " ar");
    }
}

TEST(NotificationsIcons, EachTypeHasItsIconAndAnyOtherTheBell)
{
    // Matching is exact and case-sensitive, so "PAYMENT_RECORDED" falls back to the bell, as does
    // the empty type.
    const std::pair<const char*, const char*> cases[] = {
        {"payment_recorded", "payments"},
        {"expiring_soon", "event-busy"},
        {"subscriptions_expiring", "event-busy"},
        {"whatsapp_disconnected", "whatsapp"},
        {"whatsapp_banned", "whatsapp"},
        {"payment_reversed", "price-change"},
        {"custom_price", "price-change"},
        {"sync_stale", "sync"},
        {"sync", "sync"},
        {"device_offline", "notifications"},
        {"", "notifications"},
        {"PAYMENT_RECORDED", "notifications"},
    };
    for (const auto& [type, icon] : cases) {
        EXPECT_EQ(notificationIconFor(QString::fromLatin1(type)), QString::fromLatin1(icon)) << type;
    }
}

// The row is unread, and its id is added to the time in microseconds, so a higher id is also
// slightly newer.
db::UserNotificationRow localRow(qint64 id, const char* data = "{}")
{
    db::UserNotificationRow r;
    r.id = id;
    r.type = QStringLiteral("payment_recorded");
    r.title = QStringLiteral("Local %1").arg(id);
    r.body = QStringLiteral("Body");
    r.data = QString::fromLatin1(data);
    r.createdAt = db::DateTime::fromMicrosUtc(1'700'000'000'000'000LL + id);
    return r;
}

// The base time is 1,600,000,000 seconds against 1,700,000,000 for local rows, so these items are
// older than any local row built here.
server::UserNotification serverItem(qint64 id, bool read = false)
{
    server::UserNotification n;
    n.id = id;
    n.type = QStringLiteral("expiring_soon");
    n.title = QStringLiteral("Older %1").arg(id);
    n.createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000 + id, Qt::UTC);
    if (read) n.readAt = n.createdAt;
    return n;
}

// Keeps order and duplicates, so comparing its result checks the sequence and that no id is listed
// twice.
QList<qint64> idsOf(const QList<NotificationItem>& items)
{
    QList<qint64> out;
    for (const NotificationItem& i : items) out << i.id;
    return out;
}

TEST(NotificationsRows, LocalRowsComeFirstAndAFetchedIdAlreadyHeldIsListedOnce)
{
    const QList<db::UserNotificationRow> local{localRow(9), localRow(8), localRow(-5)};
    // 8 is held locally; 3 comes twice from two pages.
    const QList<server::UserNotification> more{serverItem(8), serverItem(4), serverItem(3), serverItem(3)};
    // The server's 8 is dropped for the local one, 4 and the first 3 are appended, and the second
    // 3 is dropped, which leaves 9, 8, -5, 4, 3.
    const QList<NotificationItem> items = notificationItems(local, more);
    EXPECT_EQ(idsOf(items), (QList<qint64>{9, 8, -5, 4, 3}));
    // The listed 8 is the local row, not the server's copy.
    EXPECT_EQ(items[1].title, QStringLiteral("Local 8"));
    EXPECT_EQ(items[3].type, QStringLiteral("expiring_soon"));
}

TEST(NotificationsRows, ATappedRowOpensWithItsTypeDataAndRouteAndNoGym)
{
    const NotificationItem item = notificationItemOf(
        localRow(-7, R"({"route": "/members/m-1", "member_id": "m-1", "gym_id": "99", "count": 3, "x": null})"));
    const frame::PushMessage m = pushMessageOf(item);
    EXPECT_EQ(m.title, QStringLiteral("Local -7"));
    EXPECT_EQ(m.body, QStringLiteral("Body"));
    // The type comes from the row rather than from its data. "gym_id" is left out, the null "x" is
    // dropped, and the number 3 arrives as the text "3".
    const QVariantMap expected{
        {"type", "payment_recorded"}, {"route", "/members/m-1"}, {"member_id", "m-1"}, {"count", "3"}};
    EXPECT_EQ(m.data, expected);

    // Data that does not read gives a message with the type alone.
    EXPECT_EQ(pushMessageOf(notificationItemOf(localRow(2, "not json"))).data,
              (QVariantMap{{"type", "payment_recorded"}}));
}

// ---- The screen with its server calls in the test's hands --------------------------------

struct ScreenRig {
    NotificationsScreenController screen;
    // Each call waits until the test releases it, then answers as `answer` says.
    std::function<server::NotificationsPage()> refreshAnswer;
    // Must be set before loadMore is called: unlike the other two answers it has no fallback, and
    // calling an empty std::function throws.
    std::function<server::NotificationsPage(const QString&)> pageAnswer;
    std::function<void()> markReadAnswer;
    QList<qint64> markedRead;
    QStringList cursors;
    QList<frame::PushMessage> opened;
    // Starts true, so calls run through without waiting. Set it to false before starting a call to
    // hold that call in flight.
    bool release = true;
    bool owner = true;

    ScreenRig()
    {
        // The ports capture this rig's address, so a rig has to stay where it was built.
        NotificationsScreenPorts p;
        p.refresh = [this]() -> QCoro::Task<server::NotificationsPage> {
            co_await waitForRelease();
            co_return refreshAnswer ? refreshAnswer() : server::NotificationsPage{};
        };
        p.fetchPage = [this](QString cursor) -> QCoro::Task<server::NotificationsPage> {
            // Noted before the wait, so a test can see what was asked while the call is still
            // held.
            cursors << cursor;
            co_await waitForRelease();
            co_return pageAnswer(cursor);
        };
        p.markRead = [this](qint64 id) -> QCoro::Task<void> {
            markedRead << id;
            co_await waitForRelease();
            if (markReadAnswer) markReadAnswer();
        };
        p.markAllRead = []() -> QCoro::Task<void> { co_return; };
        p.open = [this](const frame::PushMessage& m) { opened << m; };
        p.unreadCount = [] { return qint64(1); };
        // Reads the field at each call, so a test may change the owner after the rig is built.
        p.isOwner = [this] { return owner; };
        p.gymContext = [] { return gym(false); };
        p.english = [] { return true; };
        screen.setPorts(std::move(p));
        screen.setLocal({localRow(9), localRow(8)});
    }
    QCoro::Task<void> waitForRelease()
    {
        while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

// A cursor of nullopt means there is no further page to ask for.
server::NotificationsPage pageOf(QList<server::UserNotification> items, std::optional<QString> cursor, bool hasMore)
{
    return {.items = std::move(items), .nextCursor = std::move(cursor), .hasMore = hasMore};
}

TEST(NotificationsScreen, AFailedRefreshOfAnyKindKeepsTheRowsShowsTheCaptionAndClearsTheFlag)
{
    // A request that failed, a page that did not read, anything else that went wrong.
    const std::function<server::NotificationsPage()> failures[] = {
        []() -> server::NotificationsPage { throw server::ApiException(server::ApiErrorCode::network); },
        []() -> server::NotificationsPage { throw std::runtime_error("missing key \"created_at\""); },
        []() -> server::NotificationsPage { throw 42; },
    };
    for (const auto& failure : failures) {
        ScreenRig rig;
        // Held before reload, otherwise the refresh could fail before the running state is looked
        // at.
        rig.release = false;
        rig.refreshAnswer = failure;
        rig.screen.reload();
        EXPECT_TRUE(rig.screen.refreshing());
        // No caption and no empty state while the refresh runs.
        EXPECT_FALSE(rig.screen.showCaption());
        rig.release = true;
        ASSERT_TRUE(spinUntil([&] { return !rig.screen.refreshing(); }, 2000));
        EXPECT_FALSE(rig.screen.refreshed());
        EXPECT_EQ(idsOf(rig.screen.items()), (QList<qint64>{9, 8}));
        EXPECT_EQ(rig.screen.body(), QStringLiteral("list"));
        EXPECT_TRUE(rig.screen.showCaption());
        // No refresh has succeeded yet, so there is no cursor to continue from.
        EXPECT_FALSE(rig.screen.showMore());

        // The pull tries again; a success takes the caption away.
        rig.refreshAnswer = [] { return pageOf({}, QStringLiteral("c1"), false); };
        rig.screen.reload();
        ASSERT_TRUE(spinUntil([&] { return rig.screen.refreshed(); }, 2000));
        EXPECT_FALSE(rig.screen.refreshing());
        EXPECT_FALSE(rig.screen.showCaption());
        // has_more false with a cursor still offers "Show more" after a refresh.
        EXPECT_TRUE(rig.screen.showMore());
    }
}

TEST(NotificationsScreen, AFailedShowMoreOfAnyKindKeepsTheRowsAndTheCursorAndClearsTheFlag)
{
    const std::function<server::NotificationsPage(const QString&)> failures[] = {
        [](const QString&) -> server::NotificationsPage { throw server::ApiException(server::ApiErrorCode::server); },
        [](const QString&) -> server::NotificationsPage { throw std::runtime_error("\"data\" is not a list"); },
    };
    for (const auto& failure : failures) {
        ScreenRig rig;
        // The first page supplies the cursor "c1", which loadMore needs to have somewhere to
        // start.
        rig.refreshAnswer = [] { return pageOf({}, QStringLiteral("c1"), true); };
        rig.screen.reload();
        ASSERT_TRUE(spinUntil([&] { return rig.screen.refreshed(); }, 2000));
        // This successful page moves the cursor on to "c2", so the failure below has a later
        // position to preserve.
        rig.pageAnswer = [](const QString&) { return pageOf({serverItem(4)}, QStringLiteral("c2"), true); };
        rig.screen.loadMore();
        ASSERT_TRUE(spinUntil([&] { return !rig.screen.loadingMore(); }, 2000));
        ASSERT_EQ(idsOf(rig.screen.items()), (QList<qint64>{9, 8, 4}));

        rig.pageAnswer = failure;
        rig.release = false;
        rig.screen.loadMore();
        EXPECT_TRUE(rig.screen.loadingMore());
        // One "Show more" at a time.
        rig.screen.loadMore();
        rig.release = true;
        ASSERT_TRUE(spinUntil([&] { return !rig.screen.loadingMore(); }, 2000));
        // Three presses have led to two requests: "c1" for the good page and "c2" for the failing
        // one. The press made during the running call sent nothing.
        EXPECT_EQ(rig.cursors, (QStringList{"c1", "c2"}));
        EXPECT_EQ(idsOf(rig.screen.items()), (QList<qint64>{9, 8, 4}));
        EXPECT_TRUE(rig.screen.showMore());

        // The next press continues from the same place.
        rig.pageAnswer = [](const QString&) { return pageOf({serverItem(3)}, QStringLiteral("c3"), false); };
        rig.screen.loadMore();
        // After a fetched page, has_more false ends the paging even though "c3" came with it;
        // after a refresh, a cursor alone keeps "Show more" on offer.
        ASSERT_TRUE(spinUntil([&] { return !rig.screen.showMore(); }, 2000));
        EXPECT_EQ(rig.cursors.last(), QStringLiteral("c2"));
        EXPECT_EQ(idsOf(rig.screen.items()), (QList<qint64>{9, 8, 4, 3}));
    }
}

TEST(NotificationsScreen, ATapOpensAtOnceWhileTheReadMarkRunsAndAFailedMarkEscapesNowhere)
{
    const std::function<void()> failures[] = {
        [] { throw server::ApiException(server::ApiErrorCode::network); },
        [] { throw std::runtime_error("disk full"); },
    };
    for (const auto& failure : failures) {
        ScreenRig rig;
        rig.refreshAnswer = [] { return pageOf({}, QStringLiteral("c1"), true); };
        rig.screen.reload();
        ASSERT_TRUE(spinUntil([&] { return rig.screen.refreshed(); }, 2000));
        // Item 4 comes from a fetched page, so it has no local row and the screen itself must
        // remember that it was read.
        rig.pageAnswer = [](const QString&) { return pageOf({serverItem(4)}, std::nullopt, false); };
        rig.screen.loadMore();
        ASSERT_TRUE(spinUntil([&] { return rig.screen.items().size() == 3; }, 2000));

        rig.markReadAnswer = failure;
        rig.release = false;
        rig.screen.openItem(4);
        // Opened before the mark has finished; the fetched row shows read at once.
        ASSERT_EQ(rig.opened.size(), 1);
        EXPECT_EQ(rig.opened[0].title, QStringLiteral("Older 4"));
        EXPECT_EQ(rig.opened[0].data.value("type").toString(), QStringLiteral("expiring_soon"));
        EXPECT_EQ(rig.markedRead, QList<qint64>{4});
        EXPECT_TRUE(rig.screen.items().last().readAt.has_value());
        rig.release = true;
        // Longer than the 5 ms poll in waitForRelease, so the held mark resumes and throws within
        // this spin, where an escaping exception would show.
        test::spinFor(50);
        EXPECT_FALSE(rig.screen.loadingMore());
        EXPECT_FALSE(rig.screen.refreshing());

        // A row already read is opened without another mark.
        rig.screen.openItem(4);
        EXPECT_EQ(rig.opened.size(), 2);
        // The failed mark did not turn the row back to unread, so the second tap sends nothing to
        // markRead.
        EXPECT_EQ(rig.markedRead, QList<qint64>{4});
    }
}

TEST(NotificationsScreen, OnlyTheOwnerIsOfferedThePreferences)
{
    for (const bool owner : {true, false}) {
        ScreenRig rig;
        rig.owner = owner;
        EXPECT_EQ(rig.screen.showPreferences(), owner);
        QStringList pushed;
        QObject::connect(&rig.screen, &NotificationsScreenController::pushRequested,
                         [&](const QString& location) { pushed << location; });
        // Called for both roles: the action itself must refuse anyone but the owner, not just the
        // flag that shows it.
        rig.screen.openPreferences();
        EXPECT_EQ(pushed, owner ? QStringList{"/settings/notifications/preferences"} : QStringList{});
    }
}

TEST(NotificationsScreen, AScreenClosedWhileItsCallsRunIsLeftAlone)
{
    // Shared with the waiting coroutines by copy, so the flag does not depend on the screen's
    // lifetime.
    auto gate = std::make_shared<bool>(false);
    const auto waitForGate = [gate]() -> QCoro::Task<void> {
        while (!*gate) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    };
    // Held by pointer, not in a ScreenRig, so that the screen alone can be destroyed in mid-call.
    auto screen = std::make_unique<NotificationsScreenController>();
    NotificationsScreenPorts p;
    p.refresh = [waitForGate]() -> QCoro::Task<server::NotificationsPage> {
        co_await waitForGate();
        co_return pageOf({serverItem(1)}, QStringLiteral("c"), true);
    };
    p.markAllRead = [waitForGate]() -> QCoro::Task<void> { co_await waitForGate(); };
    p.gymContext = [] { return gym(false); };
    screen->setPorts(std::move(p));
    screen->setLocal({});
    screen->reload();
    screen->markAllRead();
    // Confirms that the refresh is still in flight; otherwise destroying the screen next would
    // prove nothing.
    ASSERT_TRUE(screen->refreshing());
    screen.reset();
    *gate = true;
    // The calls end after the screen has gone; neither touches it.
    test::spinFor(60);
}

}  // namespace
