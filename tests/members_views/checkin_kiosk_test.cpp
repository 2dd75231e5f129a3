// The check-in role's kiosk in the whole app: no navigation on the check-in tab, so the
// screen's settings button is that role's only way to settings and to signing out.
#include "support/async_test.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

namespace korvane {
namespace {

using frame::UserRole;

// The app as it starts on a desk PC, signed in with `role`, in English.
struct SignedInApp : test::SignedInDesk {
    explicit SignedInApp(UserRole role) : SignedInDesk(test::DeskSetup().as(role).in(QStringLiteral("en"))) { show(); }

    QQuickItem* named(const char* name) const { return SignedInDesk::named(QString::fromLatin1(name)); }
    QQuickItem* button(const QString& label) const
    {
        return findIn(view->contentItem(), [&label](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->property("label").toString() == label;
        });
    }
};

TEST(MembersViewsCheckinKiosk, SettingsButtonLeadsTheCheckinRoleToSettingsAndSignOut)
{
    SignedInApp desk(UserRole::checkin);
    ASSERT_EQ(desk.view->status(), QQuickView::Ready);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    ASSERT_TRUE(desk.app->controller->kiosk());
    QQuickItem* settings = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (settings = desk.named("checkin-settings")) != nullptr; }, 3000));
    EXPECT_EQ(settings->property("tooltip").toString(), QStringLiteral("Settings"));

    desk.click(settings);
    ASSERT_TRUE(test::spinUntil([&] { return desk.location() == QStringLiteral("/settings"); }, 3000));
    EXPECT_FALSE(desk.app->controller->kiosk());

    // The settings page carries the sign-out action (its sheet needs the real session
    // code, which has tests of its own).
    QQuickItem* signOut = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (signOut = desk.button(QStringLiteral("Sign out"))) != nullptr; }, 3000));
    EXPECT_TRUE(signOut->isEnabled());
    // It ends the settings list: scrolled to the end, as the user would, it is in view.
    QQuickItem* list = desk.named("settings-list");
    ASSERT_TRUE(list);
    list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height()));
    const QRectF at = signOut->mapRectToScene(QRectF(0, 0, signOut->width(), signOut->height()));
    EXPECT_TRUE(QRectF(0, 0, desk.view->width(), desk.view->height()).contains(at));
}

// The hidden reader field keeps the focus on the check-in tab, but a click on the side
// menu leaves for the tab clicked, the first time.
TEST(MembersViewsCheckinKiosk, TheSideMenuAnswersTheFirstClickWhileTheReaderHasTheFocus)
{
    SignedInApp desk(UserRole::owner);
    ASSERT_EQ(desk.view->status(), QQuickView::Ready);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    desk.view->requestActivate();
    const struct {
        const char* item;
        const char* location;
    } cases[] = {{"Members", "/members"}, {"Accounts", "/accounts"}, {"Settings", "/settings"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        desk.app->controller->router()->go(QStringLiteral("/checkin"));
        QQuickItem* reader = nullptr;
        ASSERT_TRUE(test::spinUntil(
            [&] {
                reader = desk.named("reader-input");
                return reader && reader->hasActiveFocus();
            },
            3000));
        QQuickItem* item = desk.button(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        // A person's click: the button stays down for a moment before it is let go.
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(desk.view.get(), Qt::LeftButton, {}, at);
        test::spinFor(150);
        QTest::mouseRelease(desk.view.get(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(test::spinUntil([&] { return desk.location() == QLatin1String(c.location); }, 3000))
            << qPrintable(desk.location());
    }
}

TEST(MembersViewsCheckinKiosk, OwnerAndStaffHaveNoSettingsButtonOnTheCheckinScreen)
{
    for (const UserRole role : {UserRole::owner, UserRole::staff}) {
        SignedInApp desk(role);
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        ASSERT_TRUE(test::spinUntil([&] { return desk.named("today-button") != nullptr; }, 3000));
        EXPECT_EQ(desk.named("checkin-settings"), nullptr);
        EXPECT_NE(desk.named("checkin-dropin"), nullptr);
    }
}

}  // namespace
}  // namespace korvane
