/*
 * Drives the sync status bar and decides when background syncing runs. The bar controller gathers
 * the sync providers into one input, turns it into a display state and announces it only when it
 * differs; it also starts a sync on tap and a full re-sync on confirmation. The lifecycle
 * controllers start and stop the scheduler from two facts, being shown and the app being in the
 * foreground, and share one count per container so that one leaving does not stop another.
 */
#include "app/sync/views/sync_views.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/sync/core/sync_providers.h"
#include "app/sync/engine/sync_bindings.h"

#include <QGuiApplication>

namespace korvane::syncviews {

namespace {
constexpr int kTickMs = 60000;

// How many lifecycle scopes of a container want the scheduler running. A page that
// takes the shell's place (the update page) starts its scope before the shell's goes:
// the scope leaving must not stop the sync for the one arriving.
struct SyncScopeDemand {
    // When the update page replaces the shell, the count goes 1, 2, 1 and never reaches 0, so the
    // scheduler is not stopped in between.
    int scopes = 0;
};
const frame::Provider<SyncScopeDemand> syncScopeDemandProvider{
    "syncScopeDemandProvider", [](frame::ProviderContainer&) { return std::make_unique<SyncScopeDemand>(); }};
}  // namespace

SyncStatusBarController::SyncStatusBarController(QObject* parent) : QObject(parent)
{
    // Keeps the relative time current while the bar is shown.
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &SyncStatusBarController::refresh);
}

void SyncStatusBarController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (auto* c = frame::AppScope::containerFor(app)) setContainer(c);
    emit changed();
}

void SyncStatusBarController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (!c_) return;
    // Every source leads to the same full recomputation, so the order in which providers change
    // does not matter.
    const auto relay = [this] { refresh(); };
    connect(&c_->read(sync::syncingProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(sync::offlineProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(sync::lastSyncAtProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(sync::pendingOpCountProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(sync::storageFailingProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, relay);
    connect(&c_->read(frame::gymContextProvider), &frame::Notifier::changed, this, relay);
    tick_.start();
    refresh();
}

void SyncStatusBarController::refresh()
{
    // Timer ticks also end up here, and without a container there is nothing to read.
    if (!c_) return;
    sync::SyncBarInput in;
    in.syncing = c_->read(sync::syncingProvider).state();
    in.offline = c_->read(sync::offlineProvider).value();
    in.lastSyncAt = c_->read(sync::lastSyncAtProvider).state();
    in.now = QDateTime::currentDateTimeUtc();
    in.pending = c_->read(sync::pendingOpCountProvider).state();
    in.storageFailing = c_->read(sync::storageFailingProvider).state();
    const auto texts = frame::lookupAppLocalizations(c_->read(frame::localeProvider).state());
    const sync::SyncBarState next = sync::syncBarStateOf(in, *texts, c_->read(frame::gymContextProvider).value());
    // Most inputs can change without altering what the bar shows; comparing the finished states
    // spares QML those updates. A tick has an effect only once the new time changes the state.
    if (next == state_) return;
    state_ = next;
    emit changed();
}

QVariantMap SyncStatusBarController::sheet() const
{
    if (!c_) return {};
    const auto texts = frame::lookupAppLocalizations(c_->read(frame::localeProvider).state());
    const sync::FullResyncTexts t = sync::fullResyncTexts(*texts);
    return {{QStringLiteral("title"), t.title},
            {QStringLiteral("body"), t.body},
            {QStringLiteral("cancel"), t.cancel},
            {QStringLiteral("confirm"), t.confirm}};
}

void SyncStatusBarController::tap()
{
    if (!c_ || !state_.actionsEnabled) return;
    c_->read(frame::syncNowProvider)();
}

void SyncStatusBarController::confirmResync()
{
    // resyncRunning_ is set before the coroutine first suspends, so a second confirmation during a
    // run is ignored.
    if (!c_ || resyncRunning_) return;
    auto detached = runResync();
    Q_UNUSED(detached);
}

QCoro::Task<void> SyncStatusBarController::runResync()
{
    QPointer<SyncStatusBarController> self(this);
    // The container is held locally so that the run and its closing message use the same one, even
    // if setContainer is called during the await.
    frame::ProviderContainer* c = c_;
    resyncRunning_ = true;
    emit changed();
    std::optional<frame::ResyncResult> result;
    try {
        frame::FullResync run = c->read(frame::fullResyncProvider);
        result = co_await run();
    } catch (...) {
        // Whatever failed, the re-sync did not finish: the bar frees its actions and
        // says so rather than going quiet.
        result = frame::ResyncResult{};
    }
    if (!self) co_return;
    // The running flag is cleared and announced before the message goes out, so whoever handles
    // the message finds the re-sync finished.
    resyncRunning_ = false;
    emit changed();
    if (result) {
        const auto texts = frame::lookupAppLocalizations(c->read(frame::localeProvider).state());
        const QString text = sync::resyncMessage(*result, *texts, c->read(frame::gymContextProvider).value());
        emit message(text);
        c->read(frame::messengerKeyProvider).show(text);
    }
}

SyncLifecycleController::SyncLifecycleController(QObject* parent) : QObject(parent)
{
    // Under a plain QCoreApplication the cast gives null, and foreground_ keeps its initial value
    // with no state changes to follow. An inactive app counts as foreground at the start.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        foreground_ =
            app->applicationState() != Qt::ApplicationHidden && app->applicationState() != Qt::ApplicationSuspended;
        connect(app, &QGuiApplication::applicationStateChanged, this, &SyncLifecycleController::onApplicationState);
    }
}

SyncLifecycleController::~SyncLifecycleController()
{
    // A destructor must not throw: a container already disposed has no demand to give back.
    if (!c_ || !wanting_ || c_->isDisposed()) return;
    if (--c_->read(syncScopeDemandProvider).scopes == 0) c_->read(frame::syncSchedulerProvider).stop();
}

void SyncLifecycleController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (auto* c = frame::AppScope::containerFor(app)) setContainer(c);
    emit changed();
}

void SyncLifecycleController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) sync::watchReconnection(*c_, this);
    // setShown may have come before the container, when apply() could do nothing, so the wish is
    // counted now.
    apply();
}

void SyncLifecycleController::setShown(bool shown)
{
    if (shown_ == shown) return;
    shown_ = shown;
    emit changed();
    apply();
}

void SyncLifecycleController::onApplicationState(Qt::ApplicationState state)
{
    // Inactive keeps the previous answer: going from active to inactive leaves syncing on, going
    // from hidden to inactive leaves it off.
    if (state == Qt::ApplicationActive)
        foreground_ = true;
    else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        foreground_ = false;
    else
        return;  // a window behind another keeps syncing
    apply();
}

void SyncLifecycleController::apply()
{
    if (!c_) return;
    frame::SyncScheduler& scheduler = c_->read(frame::syncSchedulerProvider);
    const bool wanting = shown_ && foreground_;
    int& scopes = c_->read(syncScopeDemandProvider).scopes;
    // wanting_ records whether this controller is already counted, so repeated calls shift the
    // shared count by at most one. The scheduler then follows the total, not this controller: with
    // two scopes wanting it, one leaving gives 1 and start() is called again, so start() must bear
    // repeated calls.
    if (wanting != wanting_) {
        wanting_ = wanting;
        scopes += wanting ? 1 : -1;
    }
    if (scopes > 0)
        scheduler.start();
    else
        scheduler.stop();
}

}  // namespace korvane::syncviews
