#pragma once
// The whole app in a window as a desk PC runs it, signed in from a fixed session: the
// shell, the router and the real providers over a database in a folder of its own, the
// secure store a fake and the server out of reach. Seed data through container() before
// show() when the first page must list it.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/secure_store.h"
#include "app/server/server_providers.h"
#include "app/settings/core/update_providers.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

// A session restored at once as `role`, in Syrian pounds in Syria.
class FixedRoleSession : public frame::SessionNotifier {
public:
    FixedRoleSession(frame::TokenStore& tokens, frame::UserRole role) : SessionNotifier(tokens), role_(role) {}

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override
    {
        co_return frame::SessionSnapshot{role_, false, "SYP", "SY"};
    }

private:
    frame::UserRole role_;
};

// The providers every desk of the tests starts with: its saved preferences, this PC, the
// app's services, the fake secure store and the server at `serverUrl` (its API under /api/v1).
inline std::vector<frame::ProviderOverride> deskProviders(std::unique_ptr<frame::PreferencesStore> prefs,
                                                          FakeSecureStore& secure, const QUrl& serverUrl,
                                                          const frame::AppDeviceInfo& device = {"1.0.0", "1", "windows",
                                                                                                "DESK-1"})
{
    settings::DeploymentSettings deployment;
    deployment.apiBaseUrl = serverUrl.resolved(QUrl(QStringLiteral("/api/v1")));
    deployment.webBaseUrl = serverUrl;
    std::vector<frame::ProviderOverride> o;
    o.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)));
    o.push_back(frame::overrideWithValue(frame::platformInfoProvider, device));
    for (auto& b : frame::startupBindings()) o.push_back(std::move(b));
    for (auto& b : root::appServiceBindings()) o.push_back(std::move(b));
    o.push_back(frame::overrideWith(server::secureStoreProvider, [&secure](frame::ProviderContainer&) {
        return std::unique_ptr<server::SecureStore>(std::make_unique<ForwardingStore>(secure));
    }));
    o.push_back(frame::overrideWithValue(settings::deploymentSettingsProvider, deployment));
    return o;
}

// What the desk starts with; set in a chain: DeskSetup().as(role).in("en").at("/members").
struct DeskSetup {
    frame::UserRole role = frame::UserRole::owner;
    // The saved language; empty keeps the app's default (Arabic).
    QString locale;
    QString location = QStringLiteral("/checkin");
    QSize size{1280, 800};
    // KORVANE_REDUCE_MOTION for the desk's life: pages change without their animations.
    bool reduceMotion = false;
    // More providers after the desk's own (fake timers, a counted sync...).
    std::function<void(std::vector<frame::ProviderOverride>&)> providers;

    DeskSetup& as(frame::UserRole r) { role = r; return *this; }
    DeskSetup& in(const QString& l) { locale = l; return *this; }
    DeskSetup& at(const QString& l) { location = l; return *this; }
    DeskSetup& sized(int width, int height) { size = QSize(width, height); return *this; }
    DeskSetup& withReducedMotion() { reduceMotion = true; return *this; }
    DeskSetup& with(std::function<void(std::vector<frame::ProviderOverride>&)> p)
    {
        providers = std::move(p);
        return *this;
    }
};

class SignedInDesk {
public:
    explicit SignedInDesk(DeskSetup setup = {}) : setup_(std::move(setup))
    {
        qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
        if (setup_.reduceMotion) qputenv("KORVANE_REDUCE_MOTION", "1");
        auto prefs = await(frame::PreferencesStore::open());
        await(prefs->setBool(frame::prefkeys::onboardingSeen, true));
        if (!setup_.locale.isEmpty()) await(prefs->setString(frame::prefkeys::locale, setup_.locale));
        // No server answers there: every request is refused at once, as when offline.
        std::vector<frame::ProviderOverride> o =
            deskProviders(std::move(prefs), secure, QUrl(QStringLiteral("http://127.0.0.1:9")));
        const frame::UserRole role = setup_.role;
        o.push_back(frame::overrideWith(frame::sessionProvider, [role](frame::ProviderContainer& c) {
            auto s = std::make_unique<FixedRoleSession>(c.read(frame::tokenStoreProvider), role);
            s->startRestore();
            return std::unique_ptr<frame::SessionNotifier>(std::move(s));
        }));
        if (setup_.providers) setup_.providers(o);
        pending_ = std::make_unique<frame::ProviderContainer>(std::move(o));
        await(pending_->read(frame::sessionProvider).future());
        pending_->read(frame::bootstrapDoneProvider).setState(true);
    }
    ~SignedInDesk()
    {
        if (app) await(app->container->read(frame::appDatabaseProvider).close());
        view.reset();
        app.reset();
        pending_.reset();
        spinFor(20);
        qunsetenv("KORVANE_PROFILE_DIR");
        if (setup_.reduceMotion) qunsetenv("KORVANE_REDUCE_MOTION");
    }
    SignedInDesk(const SignedInDesk&) = delete;
    SignedInDesk& operator=(const SignedInDesk&) = delete;

    // The window at the setup's size on its first location.
    void show()
    {
        view->resize(setup_.size);
        app = root::showAppRoot(*view, std::move(pending_), setup_.location);
        view->show();
    }

    frame::ProviderContainer& container() const { return app ? *app->container : *pending_; }
    root::Router& router() const { return *app->controller->router(); }
    QString location() const { return router().location(); }

    // The first shown item matching `match`, through the visual tree (pages, popups).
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
    void click(QQuickItem* item)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    QTemporaryDir dir;
    FakeSecureStore secure;
    std::unique_ptr<root::RunningApp> app;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

private:
    DeskSetup setup_;
    std::unique_ptr<frame::ProviderContainer> pending_;
};

}  // namespace korvane::test
