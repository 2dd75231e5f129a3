// The bell in the whole app: its place in the check-in screen's bar for each role, and
// the press that opens the notifications, where only the owner finds the preferences.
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

// The app on a desk PC signed in with `role`, its files in a folder of its own; the
// server is out of reach.
struct DeskApp {
    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<root::RunningApp> app;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

    DeskApp(UserRole role, const QString& locale)
    {
        qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
        auto prefs = test::await(frame::PreferencesStore::open());
        test::await(prefs->setBool(frame::prefkeys::onboardingSeen, true));
        test::await(prefs->setString(frame::prefkeys::locale, locale));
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
    ~DeskApp()
    {
        view.reset();
        app.reset();
        test::spinFor(20);
        qunsetenv("KORVANE_PROFILE_DIR");
    }

    QString location() const { return app->controller->router()->location(); }
    static QQuickItem* findIn(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
    {
        if (!item->isVisible()) return nullptr;
        if (match(item)) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* hit = findIn(child, match)) return hit;
        }
        return nullptr;
    }
    QQuickItem* named(const QString& name) const
    {
        return findIn(view->contentItem(), [&name](QQuickItem* i) { return i->objectName() == name; });
    }
    qreal centreX(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, 0)).x(); }
    void click(QQuickItem* item)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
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
