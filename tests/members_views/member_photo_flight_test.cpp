// Opening a member from the list: the row's photo flies to the member page's header,
// and stays put when the desk asks for reduced motion.
#include "app/frame/frame_providers.h"
#include "app/frame/views/hero_flight.h"
#include "app/frame/views/theme.h"
#include "app/members/data/members_providers.h"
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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane {
namespace {

class OwnerSession : public frame::SessionNotifier {
public:
    using SessionNotifier::SessionNotifier;

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override
    {
        co_return frame::SessionSnapshot{frame::UserRole::owner, false, "SYP", "SY"};
    }
};

// The whole app signed in as the owner, on the members list with one member.
struct MembersDesk {
    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<root::RunningApp> app;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    QString memberId;

    MembersDesk()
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
        o.push_back(frame::overrideWith(frame::sessionProvider, [](frame::ProviderContainer& c) {
            auto s = std::make_unique<OwnerSession>(c.read(frame::tokenStoreProvider));
            s->startRestore();
            return std::unique_ptr<frame::SessionNotifier>(std::move(s));
        }));
        auto container = std::make_unique<frame::ProviderContainer>(std::move(o));
        test::await(container->read(frame::sessionProvider).future());
        container->read(frame::bootstrapDoneProvider).setState(true);
        members::MemberEditInput in;
        in.name = QStringLiteral("Hala Mansour");
        memberId = test::await(container->read(members::membersRepositoryProvider).repository().create(in));
        view->resize(1280, 800);
        app = root::showAppRoot(*view, std::move(container), QStringLiteral("/members"));
        view->show();
    }
    ~MembersDesk()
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
    // The member's photo shown in a list row (false) or in the page header (true).
    QQuickItem* avatar(bool header) const
    {
        return findIn(view->contentItem(), [&](QQuickItem* i) {
            return i->property("heroTag").toString() == QStringLiteral("member-photo-") + memberId
                   && i->property("heroLanding").toBool() == header;
        });
    }
    QQuickItem* flight() const
    {
        return findIn(view->contentItem(),
                      [](QQuickItem* i) { return i->objectName() == QLatin1String("hero-flight"); });
    }
    void click(QQuickItem* item)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

TEST(MembersViewsPhotoFlight, OpeningAMemberFliesTheRowPhotoUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "motion");
        MembersDesk desk;
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        frame::Theme::instance()->setReduceMotion(reduceMotion);
        QSignalSpy started(frame::HeroFlights::instance(), &frame::HeroFlights::flightStarted);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (row = desk.avatar(false)) != nullptr; }, 3000));

        desk.click(row);
        ASSERT_TRUE(test::spinUntil([&] { return desk.location() == "/members/" + desk.memberId; }, 3000));
        QQuickItem* header = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (header = desk.avatar(true)) != nullptr; }, 3000));
        if (reduceMotion) {
            test::spinFor(100);
            EXPECT_EQ(started.count(), 0);
            EXPECT_EQ(desk.flight(), nullptr);
        } else {
            ASSERT_TRUE(test::spinUntil([&] { return started.count() == 1; }, 3000));
            EXPECT_EQ(started[0][0].toString(), "member-photo-" + desk.memberId);
            EXPECT_NE(desk.flight(), nullptr);
            // The flight lands and leaves the header's photo in its place.
            ASSERT_TRUE(test::spinUntil([&] { return desk.flight() == nullptr; }, 3000));
            EXPECT_EQ(started.count(), 1);
        }
    }
    frame::Theme::instance()->setReduceMotion(false);
}

}  // namespace
}  // namespace korvane
