// The bell in the whole app: its place in the check-in screen's bar for each role, and
// the press that opens the notifications, where only the owner finds the preferences.
#include "support/async_test.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

namespace korvane {
namespace {

using frame::UserRole;

// The app on a desk PC signed in with `role` in `locale`; the server is out of reach.
struct DeskApp : test::SignedInDesk {
    DeskApp(UserRole role, const QString& locale) : SignedInDesk(test::DeskSetup().as(role).in(locale)) { show(); }

    qreal centreX(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, 0)).x(); }
};

TEST(NotificationsCheckinBar, TheBellComesFirstThenTheCheckinRolesSettingsThenToday)
{
    const struct {
        UserRole role;
        const char* locale;
        QStringList order;  // from the start side
    } cases[] = {
        {UserRole::owner, "en", {"notifications-bell", "today-button"}},
        {UserRole::staff, "en", {"notifications-bell", "today-button"}},
        {UserRole::checkin, "en", {"notifications-bell", "checkin-settings", "today-button"}},
        {UserRole::checkin, "ar", {"notifications-bell", "checkin-settings", "today-button"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " role " + std::to_string(static_cast<int>(c.role)));
        DeskApp desk(c.role, QString::fromLatin1(c.locale));
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        ASSERT_TRUE(test::spinUntil([&] { return desk.named(QStringLiteral("today-button")) != nullptr; }, 3000));
        const bool rtl = QLatin1String(c.locale) == QLatin1String("ar");
        QList<qreal> xs;
        for (const QString& name : c.order) {
            QQuickItem* item = desk.named(name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            xs << (rtl ? -desk.centreX(item) : desk.centreX(item));
        }
        for (int i = 1; i < xs.size(); ++i) EXPECT_LT(xs[i - 1], xs[i]) << c.order[i].toStdString();
        if (c.role != UserRole::checkin) {
            EXPECT_EQ(desk.named(QStringLiteral("checkin-settings")), nullptr);
        }
        // The action row holds nothing before the bell.
        QQuickItem* bell = desk.named(QStringLiteral("notifications-bell"));
        const QList<QQuickItem*> siblings = bell->parentItem()->childItems();
        EXPECT_EQ(siblings.value(0), bell);
    }
}

TEST(NotificationsCheckinBar, TheBellOpensTheNotificationsWhereOnlyTheOwnerHasPreferences)
{
    for (const UserRole role : {UserRole::owner, UserRole::staff, UserRole::checkin}) {
        SCOPED_TRACE(static_cast<int>(role));
        DeskApp desk(role, QStringLiteral("en"));
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        QQuickItem* bell = nullptr;
        ASSERT_TRUE(test::spinUntil(
            [&] { return (bell = desk.named(QStringLiteral("notifications-bell"))) != nullptr; }, 3000));
        EXPECT_EQ(bell->property("tooltip").toString(), QStringLiteral("No unread notifications"));
        desk.click(bell);
        ASSERT_TRUE(
            test::spinUntil([&] { return desk.location() == QStringLiteral("/settings/notifications"); }, 3000));
        // The screen has shown: its empty state once the failed refresh has ended.
        ASSERT_TRUE(
            test::spinUntil([&] { return desk.named(QStringLiteral("notifications-empty")) != nullptr; }, 3000));
        EXPECT_EQ(desk.named(QStringLiteral("notifications-preferences")) != nullptr, role == UserRole::owner);
        EXPECT_EQ(desk.named(QStringLiteral("notifications-read-all")), nullptr);
    }
}

}  // namespace
}  // namespace korvane
