// The check-in role's kiosk in the whole app: no navigation on the check-in tab, so the
// screen's settings button is that role's only way to settings and to signing out.
#include "app/frame/frame_providers.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/secure_store.h"
#include "app/server/server_providers.h"
#include "app/settings/core/update_providers.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane {
namespace {

using frame::UserRole;

class FixedSession : public frame::SessionNotifier {
public:
    FixedSession(frame::TokenStore& t, std::optional<frame::SessionSnapshot> s) : SessionNotifier(t), s_(std::move(s))
    {
    }

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override { co_return s_; }

private:
    std::optional<frame::SessionSnapshot> s_;
};

// The app as it starts on a desk PC, signed in with `role`, its files in a folder of its own.
struct SignedInApp {
    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<root::RunningApp> app;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

    explicit SignedInApp(UserRole role)
    {
        qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
        auto prefs = test::await(frame::PreferencesStore::open());
        test::await(prefs->setBool(frame::prefkeys::onboardingSeen, true));
        test::await(prefs->setString(frame::prefkeys::locale, QStringLiteral("en")));
        settings::DeploymentSettings deployment;
        deployment.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/v1"));
        deployment.webBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        std::vector<frame::ProviderOverride> o;
        o.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)));
        o.push_back(frame::overrideWithValue(frame::platformInfoProvider,
                                             frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-1"}));
        for (auto& b : frame::startupBindings()) o.push_back(std::move(b));
        for (auto& b : root::appServiceBindings()) o.push_back(std::move(b));
        o.push_back(frame::overrideWith(server::secureStoreProvider, [this](frame::ProviderContainer&) {
            return std::unique_ptr<server::SecureStore>(std::make_unique<test::ForwardingStore>(secure));
        }));
        o.push_back(frame::overrideWithValue(settings::deploymentSettingsProvider, deployment));
        o.push_back(frame::overrideWith(frame::sessionProvider, [role](frame::ProviderContainer& c) {
            auto s = std::make_unique<FixedSession>(c.read(frame::tokenStoreProvider),
                                                    frame::SessionSnapshot{role, false, "SYP", "SY"});
            s->startRestore();
            return std::unique_ptr<frame::SessionNotifier>(std::move(s));
        }));
        auto container = std::make_unique<frame::ProviderContainer>(std::move(o));
        test::await(container->read(frame::sessionProvider).future());
        container->read(frame::bootstrapDoneProvider).setState(true);
        view->resize(1280, 800);
        app = root::showAppRoot(*view, std::move(container), QStringLiteral("/checkin"));
        view->show();
    }
    ~SignedInApp()
    {
        view.reset();
        app.reset();
        test::spinFor(20);
        qunsetenv("KORVANE_PROFILE_DIR");
    }

    QString location() const { return app->controller->router()->location(); }
    // The first visible item matching `match`, through the visual tree (pages, popups).
    static QQuickItem* findIn(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
    {
        if (!item->isVisible()) return nullptr;
        if (match(item)) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* hit = findIn(child, match)) return hit;
        }
        return nullptr;
    }
    QQuickItem* named(const char* name) const
    {
        return findIn(view->contentItem(), [name](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
    }
    QQuickItem* button(const QString& label) const
    {
        return findIn(view->contentItem(), [&label](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->property("label").toString() == label;
        });
    }
    void click(QQuickItem* item)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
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
