#include "app/root/app_root.h"
#include "app/server/views/session_screens.h"

#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/messenger.h"
#include "app/frame/views/theme.h"
#include "app/root/root_texts.h"
#include "app/root/route_screens.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace korvane::root {

using namespace frame;

namespace {

bool platformIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

const AppText& tabLabel(AppTab t)
{
    switch (t) {
    case AppTab::checkin: return texts::tabCheckin;
    case AppTab::members: return texts::tabMembers;
    case AppTab::accounts: return texts::tabAccounts;
    case AppTab::settings: return texts::tabSettings;
    }
    return texts::tabCheckin;
}

const char* tabIcon(AppTab t)
{
    switch (t) {
    case AppTab::checkin: return "qr";
    case AppTab::members: return "people";
    case AppTab::accounts: return "wallet";
    case AppTab::settings: return "settings";
    }
    return "qr";
}

}  // namespace

AppRootController::AppRootController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container)
{
    sessionviews::registerContainer(this, &container_);
    router_ = std::make_unique<Router>(
        [this](const QString& path) { return resolveRedirects(path, readGuardInputs(container_)); });

    refresh_ = std::make_unique<RouterRefresh>(container_);
    connect(refresh_.get(), &Notifier::changed, this, [this] {
        if (startupFailure_.isEmpty()) {
            router_->refresh();
        }
        Q_EMIT shellChanged();
    });
    connect(router_.get(), &Router::currentBranchChanged, this, &AppRootController::shellChanged);
    connect(router_.get(), &Router::locationChanged, this, &AppRootController::shellChanged);

    connect(&container_.read(localeProvider), &Notifier::changed, this, [this] {
        applyTheme(false);
        Q_EMIT languageChanged();
        Q_EMIT shellChanged();
    });
    // Snack bars asked for through the container's messenger show in the root view.
    connect(&container_.read(messengerKeyProvider), &AppMessenger::messageRequested, this,
            [](const QString& text) { Messenger::instance()->showTextSnack(text); });
    connect(&container_.read(messengerKeyProvider), &AppMessenger::queuedMessageRequested, this,
            [](const QString& text) { Messenger::instance()->enqueueTextSnack(text); });
    connect(&container_.read(themeModeProvider), &Notifier::changed, this, [this] { applyTheme(true); });
    connect(qGuiApp, &QGuiApplication::paletteChanged, this, [this] { applyTheme(true); });
    // Watching the push service keeps it alive for the whole run (when one is bound).
    try {
        container_.read(pushMessagingServiceProvider);
    } catch (const ProviderError&) {
    }
    applyTheme(false);
}

AppRootController::~AppRootController() = default;

void AppRootController::start(const QString& initialLocation)
{
    router_->start(initialLocation);
}

bool AppRootController::arabic() const
{
    return canonicalLanguageCode(container_.read(localeProvider).state()) == QLatin1String("ar");
}

std::optional<UserRole> AppRootController::role() const
{
    const auto s = container_.read(sessionProvider).current();
    return s ? std::optional<UserRole>(s->role) : std::nullopt;
}

QVariantList AppRootController::tabs() const
{
    const bool english = !arabic();
    QVariantList out;
    for (AppTab t : visibleTabs(role())) {
        out << QVariantMap{{QStringLiteral("label"), tabLabel(t).pick(english)},
                           {QStringLiteral("icon"), QString::fromLatin1(tabIcon(t))},
                           {QStringLiteral("branch"), static_cast<int>(t)}};
    }
    return out;
}

int AppRootController::selectedTab() const
{
    return selectedTabIndex(visibleTabs(role()), static_cast<AppTab>(router_->currentBranch()));
}

bool AppRootController::kiosk() const
{
    return kioskMode(role(), static_cast<AppTab>(router_->currentBranch()));
}

QVariantMap AppRootController::texts() const
{
    const bool en = !arabic();
    return {{QStringLiteral("comingSoon"), texts::comingSoon.pick(en)},
            {QStringLiteral("pageNotFound"), texts::pageNotFound.pick(en)},
            {QStringLiteral("continueLabel"), texts::continueLabel.pick(en)},
            {QStringLiteral("back"), texts::back.pick(en)}};
}

QUrl AppRootController::screenUrl(const QString& screen) const
{
    return root::screenUrl(screen);
}

void AppRootController::tapTab(int index)
{
    const QList<AppTab> visible = visibleTabs(role());
    if (index < 0 || index >= visible.size()) {
        return;
    }
    const int branch = static_cast<int>(visible[index]);
    router_->goBranch(branch, branch == router_->currentBranch() && router_->shellShown());
}

void AppRootController::escapePressed()
{
    if (router_->canPop()) {
        router_->pop();
    }
}

void AppRootController::backRequested()
{
    if (router_->canPop()) {
        router_->pop();
        return;
    }
    if (!router_->shellShown()) {
        return;
    }
    if (backToExit_.press(QDateTime::currentMSecsSinceEpoch()) == BackToExit::Outcome::exitApp) {
        Q_EMIT exitRequested();
        return;
    }
    Messenger::instance()->hideCurrentSnack();
    Messenger::instance()->showTextSnack(texts::pressBackAgain.pick(!arabic()), 2000);
}

void AppRootController::applyTheme(bool animate)
{
    const ThemeMode mode = container_.read(themeModeProvider).state();
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && platformIsDark());
    Theme::instance()->apply(dark ? Brightness::dark : Brightness::light, arabic(), animate);
}

void AppRootController::runSplash(int introMs)
{
    if (splashStarted_) {
        return;
    }
    splashStarted_ = true;
    watchStartup();
    splash(introMs);
}

void AppRootController::watchStartup()
{
    auto& startup = container_.read(startupProvider);
    auto check = [this, &startup] {
        if (startup.phase() != AsyncState<Done>::Phase::Error || !startupFailure_.isEmpty()) {
            return;
        }
        try {
            std::rethrow_exception(startup.error());
        } catch (const db::DbError& e) {
            // The local database cannot be used (for example a file from a newer
            // version): stop here rather than carry on and write into it.
            startupFailure_ = QStringLiteral(
                                  "تعذّر فتح قاعدة البيانات المحلية، لذلك توقف التطبيق دون أن يكتب شيئًا.\n"
                                  "The local database could not be opened, so the app stopped without writing "
                                  "anything.\n\n") +
                              e.message();
            Q_EMIT startupFailureChanged();
        } catch (...) {
        }
    };
    connect(&startup, &Notifier::changed, this, check);
    check();
}

QCoro::Task<> AppRootController::splash(int introMs)
{
    QPointer<AppRootController> self(this);
    auto& startup = container_.read(startupProvider);
    QPointer<AsyncState<Done>> work(&startup);
    QElapsedTimer waited;
    waited.start();
    // Wait for the intro and the work together, at most 6 s.
    co_await QCoro::sleepFor(std::chrono::milliseconds(std::max(0, introMs)));
    while (self && work && work->isLoading()) {
        const auto left = std::chrono::milliseconds(6000 - waited.elapsed());
        if (left.count() <= 0) {
            break;
        }
        co_await qCoro(work.data(), &Notifier::changed, left);
    }
    if (!self) {
        co_return;
    }
    container_.read(bootstrapDoneProvider).setState(true);
}

namespace {
QCoro::Task<> reportFailure(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("%s: %s", what, e.what());
    }
}
}  // namespace

void AppRootController::finishOnboarding()
{
    reportFailure(container_.read(onboardingSeenProvider).set(true), "onboarding flag");
}

}  // namespace korvane::root
