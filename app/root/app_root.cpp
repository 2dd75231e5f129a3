/*
 * Connects provider state to the root view: the constructor subscribes to the refresh, failure,
 * locale, theme, messenger and navigation sources and turns their signals into router calls, theme
 * changes or property signals. The getters that depend on the session, the locale or the router
 * keep no copy; they work the answer out on each read, so the signals are what make QML read
 * again. Tab positions count the tabs visible to the role, while branches are AppTab numbers, and
 * the methods convert between the two. A database failure at start-up is kept in startupFailure_,
 * and from then on a refresh no longer reaches the router.
 */
#include "app/root/app_root.h"

#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/messenger.h"
#include "app/frame/views/theme.h"
#include "app/root/root_texts.h"
#include "app/root/route_screens.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace korvane::root {

using namespace frame;

namespace {

// Lightness runs from 0 to 255 and the split is at the middle: a window colour of #202020 has
// lightness 32 and counts as dark, while #f0f0f0 has 240 and counts as light.
bool platformIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

const AppText& tabLabel(AppTab t)
{
    switch (t) {
    case AppTab::checkin:
        return texts::tabCheckin;
    case AppTab::members:
        return texts::tabMembers;
    case AppTab::accounts:
        return texts::tabAccounts;
    case AppTab::settings:
        return texts::tabSettings;
    }
    // Reached only by a value outside the cases, which a cast from a branch number could produce;
    // the function still has to return a valid reference then.
    return texts::tabCheckin;
}

const char* tabIcon(AppTab t)
{
    switch (t) {
    case AppTab::checkin:
        return "qr";
    case AppTab::members:
        return "people";
    case AppTab::accounts:
        return "wallet";
    case AppTab::settings:
        return "settings";
    }
    return "qr";
}

// The message for start-up work that failed on the local database, in both languages:
// what happened, why in a desk clerk's words, and what to do. None for other failures.
std::optional<QString> startupFailureText(const std::exception_ptr& error)
{
    // Stays null for a DbError, which carries no reason here; the message then leaves out its
    // middle line, and the path stays empty too.
    const AppText* reason = nullptr;
    QString path;
    try {
        // Rethrowing is how the stored exception's type is found. The pointer must not be null
        // here, which showStartupFailure checks before it calls.
        std::rethrow_exception(error);
    } catch (const db::DbUnusable& e) {
        qWarning("korvane: the local database cannot be used: %s", e.what());
        path = e.path();
        switch (e.reason()) {
        case db::DbUnusable::Reason::newerVersion:
            reason = &texts::databaseNewer;
            break;
        case db::DbUnusable::Reason::notDatabase:
            reason = &texts::databaseNotOurs;
            break;
        case db::DbUnusable::Reason::damaged:
            reason = &texts::databaseDamaged;
            break;
        case db::DbUnusable::Reason::noWriteAccess:
            reason = &texts::databaseReadOnly;
            break;
        case db::DbUnusable::Reason::cannotOpen:
            reason = &texts::databaseUnreadable;
            break;
        }
    } catch (const db::DbError& e) {
        qWarning("korvane: the local database failed at start-up: %s", e.what());
    } catch (...) {
        return std::nullopt;
    }
    // Builds one language's lines in the order what happened, why, what to do. A damaged file
    // gives three lines; a failure without a reason gives two.
    const auto paragraph = [&](bool english) {
        QStringList lines{texts::databaseStopped.pick(english)};
        if (reason) {
            lines << reason->pick(english);
        }
        lines << texts::databaseKeepFile.pick(english);
        // The message is one right-to-left paragraph: each English line keeps its own
        // direction, or its closing full stop lands at its start.
        if (english) {
            for (QString& line : lines) {
                line = bidiIsolate(line);
            }
        }
        return lines.join(QLatin1Char('\n'));
    };
    // Arabic comes first, then a blank line and English. Since both languages are in the text, a
    // later change of language does not need to rebuild it.
    QString text = paragraph(false) + QStringLiteral("\n\n") + paragraph(true);
    // Only the DbUnusable handler fills the path. It is isolated like the English lines, so its
    // separators and folder names keep their order inside the right-to-left text.
    if (!path.isEmpty()) {
        text += QStringLiteral("\n\n") + bidiIsolate(QDir::toNativeSeparators(path));
    }
    return text;
}

}  // namespace

AppRootController::AppRootController(ProviderContainer& providers, QObject* parent) : AppScope(providers, parent)
{
    // The guard's inputs are read from the container at each call, not captured once, so a
    // redirect is decided on the state of that moment. The router must exist before the
    // connections below use its pointer.
    router_ = std::make_unique<Router>(
        [this](const QString& path) { return resolveRedirects(path, readGuardInputs(container())); });

    refresh_ = std::make_unique<RouterRefresh>(container());
    connect(refresh_.get(), &Notifier::changed, this, [this] {
        // After a database failure the redirects must not run again, or a late session change
        // could move the app off the page it stopped on. The shell's properties are still
        // announced.
        if (startupFailure_.isEmpty()) {
            router_->refresh();
        }
        Q_EMIT shellChanged();
    });
    connect(&container().read(startupFailureProvider), &Notifier::changed, this,
            &AppRootController::showStartupFailure);
    // A failure recorded before the connection above was made sends no further signal, so the
    // state is also checked once by hand. A double report does no harm, because the first text is
    // kept.
    showStartupFailure();
    connect(router_.get(), &Router::currentBranchChanged, this, &AppRootController::shellChanged);
    connect(router_.get(), &Router::locationChanged, this, &AppRootController::shellChanged);

    // The theme is applied again because it also takes the language. Both signals are needed: the
    // tabs carry translated labels but notify through shellChanged, while arabic and texts notify
    // through languageChanged.
    connect(&container().read(localeProvider), &Notifier::changed, this, [this] {
        applyTheme(false);
        Q_EMIT languageChanged();
        Q_EMIT shellChanged();
    });
    // Snack bars asked for through the container's messenger show in the root view.
    connect(&container().read(messengerKeyProvider), &AppMessenger::messageRequested, this,
            [](const QString& text) { Messenger::instance()->showTextSnack(text); });
    connect(&container().read(messengerKeyProvider), &AppMessenger::queuedMessageRequested, this,
            [](const QString& text) { Messenger::instance()->enqueueTextSnack(text); });
    connect(&container().read(messengerKeyProvider), &AppMessenger::actionMessageRequested, this,
            [](const SnackAction& snack) { Messenger::instance()->showActionSnack(snack); });
    // Navigation asked for outside the views (an opened push message) goes to the router.
    connect(&container().read(routerProvider), &AppNavigator::goRequested, router_.get(), &Router::go);
    // The router is the connection's context object, so the connection ends with the router that
    // the lambda uses.
    connect(&container().read(routerProvider), &AppNavigator::pushNamedRequested, router_.get(),
            [this](const QString& name, const QVariantMap& params) { router_->pushNamed(name, params); });
    connect(&container().read(themeModeProvider), &Notifier::changed, this, [this] { applyTheme(true); });
    // Deprecated, but Qt 6.4 has no other signal for it (QStyleHints::colorSchemeChanged is 6.5).
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(qGuiApp, &QGuiApplication::paletteChanged, this, [this] { applyTheme(true); });
    QT_WARNING_POP
    // Watching the push service keeps it alive for the whole run (when one is bound).
    try {
        // A ProviderError from this read is swallowed, so the constructor still finishes when the
        // service cannot be provided.
        container().read(pushMessagingServiceProvider);
    } catch (const ProviderError&) {
    }
    // Sets the starting theme; the connections above only react to later changes.
    applyTheme(false);
}

AppRootController::~AppRootController() = default;

// Separate from the constructor, so the router's signals are already connected when it takes its
// first location.
void AppRootController::start(const QString& initialLocation)
{
    router_->start(initialLocation);
}

// Arabic is the only language tested for. The other methods pass the negation to pick(), so a
// locale whose canonical code is "fr" shows the English texts.
bool AppRootController::arabic() const
{
    return canonicalLanguageCode(container().read(localeProvider).state()) == QLatin1String("ar");
}

// Without a session the role is empty, and that empty value is passed on as it is to the tab and
// kiosk rules.
std::optional<UserRole> AppRootController::role() const
{
    const auto s = container().read(sessionProvider).current();
    return s ? std::optional<UserRole>(s->role) : std::nullopt;
}

// The rows keep the order of visibleTabs, which tapTab indexes into. "branch" is the AppTab number
// and can differ from the row's position when the role hides a tab before it.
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

// The cast relies on the router numbering its branches like AppTab. The result is a position among
// the visible tabs, not a branch number.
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
    // The namespace is spelled out because the member has the same name: an unqualified call would
    // find the member and recurse without end.
    return root::screenUrl(screen);
}

void AppRootController::tapTab(int index)
{
    const QList<AppTab> visible = visibleTabs(role());
    // The index comes from the view and is checked against the list as it is now. With two visible
    // tabs, 0 and 1 are accepted, while -1 and 2 do nothing.
    if (index < 0 || index >= visible.size()) {
        return;
    }
    const int branch = static_cast<int>(visible[index]);
    // The second argument is true only when the tapped branch is already current and the shell is
    // on screen; when the shell is not shown, a tap on the same branch passes false.
    router_->goBranch(branch, branch == router_->currentBranch() && router_->shellShown());
}

void AppRootController::escapePressed()
{
    if (router_->canPop()) {
        router_->pop();
    }
}

// Popping a page comes first, and only when nothing can pop does the exit rule apply. Outside the
// shell the method returns before press(), so such a request does not count towards leaving the
// app.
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
    Messenger::instance()->showTextSnack(texts::pressBackAgainToExit.pick(!arabic()), 2000);
}

void AppRootController::applyTheme(bool animate)
{
    const ThemeMode mode = container().read(themeModeProvider).state();
    // The platform's palette is asked only in system mode. With a fixed light or dark mode, a
    // palette change applies the same brightness again.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && platformIsDark());
    Theme::instance()->apply(dark ? Brightness::dark : Brightness::light, arabic(), animate);
}

void AppRootController::showStartupFailure()
{
    const std::exception_ptr error = container().read(startupFailureProvider).state();
    // The first database failure wins: once a text is set, later reports are ignored. A failure of
    // another kind leaves the text empty, so a database failure that follows it can still be
    // shown.
    if (!error || !startupFailure_.isEmpty()) {
        return;
    }
    const std::optional<QString> text = startupFailureText(error);
    if (!text) {
        return;  // not the database's: the guard decides as usual
    }
    // Stored before the signal, because a listener reads the property back as soon as it is told.
    startupFailure_ = *text;
    Q_EMIT startupFailureChanged();
}

namespace {
// Lets a task run with nobody waiting for it while its failure still reaches the log. The task is
// taken by value so that the coroutine owns it while suspended; `what` is only a pointer and must
// outlive the wait, as a string literal does.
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
    // The returned task is dropped on purpose: the write goes on by itself, and this method
    // returns without waiting for the flag to be stored.
    reportFailure(container().read(onboardingSeenProvider).set(true), "onboarding flag");
}

}  // namespace korvane::root
