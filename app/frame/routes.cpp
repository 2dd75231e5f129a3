/*
 * Keeps the table of locations, matches a path against it and decides where a navigation ends up.
 * readGuardInputs takes a snapshot of the start-up, session, onboarding and update state;
 * resolveRedirects passes a target through redirectGuard and feeds each answer back in until the
 * guard returns none or the limit is hit. RouterRefresh signals when one of those states changes,
 * so the guard can be asked again. The guard compares location strings and does not consult the
 * table, so a new restricted page needs an entry in the guard lists as well.
 */
#include "app/frame/routes.h"

#include "app/frame/frame_providers.h"

namespace korvane::frame {

namespace {

// A top-level route has no parent, so one string serves as both path and location, and the empty
// branch marks it as outside the tabs.
RouteEntry top(const char* path, PageKind page, bool frame, const char* screen, const char* name = "")
{
    return {QString::fromLatin1(path),
            QString::fromLatin1(path),
            QString::fromLatin1(name),
            page,
            frame,
            QString::fromLatin1(screen),
            std::nullopt};
}

// For a child, `path` is relative while `location` is the full pattern that matchRoute splits:
// "edit" pairs with "/members/:id/edit". Neither is derived from the other, so change both
// together.
RouteEntry branch(AppTab tab, const char* path, const char* location, PageKind page, const char* screen,
                  const char* name = "")
{
    return {QString::fromLatin1(path),
            QString::fromLatin1(location),
            QString::fromLatin1(name),
            page,
            false,
            QString::fromLatin1(screen),
            tab};
}

// Plain prefix test, so a list entry also covers its subpages: "/accounts" matches
// "/accounts/cash-book".
bool startsWithAny(const QString& loc, const QStringList& entries)
{
    for (const QString& e : entries) {
        if (loc.startsWith(e)) {
            return true;
        }
    }
    return false;
}

}  // namespace

const QList<RouteEntry>& routeTable()
{
    using enum PageKind;
    // Built once on first use and constant afterwards, which lets matchRoute hand out pointers to
    // its entries.
    static const QList<RouteEntry> table{
        top("/splash", plain, false, "SplashScreen"),
        top("/onboarding", plain, true, "OnboardingScreen"),
        top("/update-required", plain, true, "UpdateRequiredScreen"),
        top("/login", plain, true, "LoginScreen"),
        top("/legal/privacy", detail, true, "TermsScreen:privacy"),
        top("/legal/terms", detail, true, "TermsScreen:terms"),
        top("/cards/:id", detail, false, "MemberCardScreen", "memberCard"),
        top("/receipts/:paymentId", detail, false, "ReceiptScreen", "receipt"),
        top("/change-password", plain, true, "ChangePasswordScreen:forced"),
        branch(AppTab::checkin, "/checkin", "/checkin", plain, "CheckinScreen"),
        branch(AppTab::members, "/members", "/members", plain, "MembersListScreen"),
        branch(AppTab::members, "new", "/members/new", detail, "MemberFormScreen"),
        branch(AppTab::members, ":id", "/members/:id", detail, "MemberDetailScreen"),
        branch(AppTab::members, "edit", "/members/:id/edit", detail, "MemberFormScreen"),
        branch(AppTab::members, "subscribe", "/members/:id/subscribe", detail, "SubscriptionFormScreen",
               "subscriptionRenew"),
        branch(AppTab::accounts, "/accounts", "/accounts", plain, "AccountsScreen"),
        branch(AppTab::accounts, "expenses", "/accounts/expenses", detail, "ExpensesScreen"),
        branch(AppTab::accounts, "expiring", "/accounts/expiring", detail, "ExpiringSoonScreen"),
        branch(AppTab::accounts, "inactive", "/accounts/inactive", detail, "InactiveMembersScreen"),
        branch(AppTab::accounts, "guests", "/accounts/guests", detail, "FrequentGuestsScreen"),
        branch(AppTab::accounts, "custom-prices", "/accounts/custom-prices", detail, "CustomPricesScreen"),
        branch(AppTab::accounts, "cash-book", "/accounts/cash-book", detail, "CashBookScreen"),
        branch(AppTab::settings, "/settings", "/settings", plain, "SettingsScreen"),
        branch(AppTab::settings, "gym", "/settings/gym", detail, "GymDetailsScreen"),
        branch(AppTab::settings, "plans", "/settings/plans", detail, "PlansScreen"),
        branch(AppTab::settings, ":id/history", "/settings/plans/:id/history", detail, "PriceHistoryScreen"),
        branch(AppTab::settings, "staff", "/settings/staff", detail, "StaffScreen"),
        branch(AppTab::settings, "reminders", "/settings/reminders", detail, "RemindersScreen"),
        branch(AppTab::settings, "cards", "/settings/cards", detail, "CardSettingsScreen", "cardSettings"),
        branch(AppTab::settings, "whatsapp", "/settings/whatsapp", detail, "WhatsAppSettingsScreen"),
        branch(AppTab::settings, "notifications", "/settings/notifications", detail, "NotificationsScreen"),
        branch(AppTab::settings, "preferences", "/settings/notifications/preferences", detail,
               "NotificationPreferencesScreen"),
        branch(AppTab::settings, "password", "/settings/password", detail, "ChangePasswordScreen"),
        branch(AppTab::settings, "delete-account", "/settings/delete-account", detail, "DeleteAccountScreen"),
        branch(AppTab::settings, "guide", "/settings/guide", detail, "GuideScreen"),
        branch(AppTab::settings, "faq", "/settings/faq", detail, "FaqScreen"),
        branch(AppTab::settings, "contact", "/settings/contact", detail, "ContactScreen"),
        branch(AppTab::settings, "about", "/settings/about", detail, "AboutScreen"),
        branch(AppTab::settings, "whats-new", "/settings/whats-new", detail, "WhatsNewScreen"),
        branch(AppTab::settings, "privacy", "/settings/privacy", detail, "TermsScreen:privacy"),
        branch(AppTab::settings, "terms", "/settings/terms", detail, "TermsScreen:terms"),
        branch(AppTab::settings, "licenses", "/settings/licenses", detail, "LicencesScreen"),
    };
    return table;
}

std::optional<RouteMatch> matchRoute(const QString& location)
{
    // Empty parts are dropped, so "/members/" matches like "/members", while "/" has no parts and
    // matches no entry.
    const QStringList parts = location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A literal segment beats a parameter: "/members/new" is the form, not member "new".
    int bestLiterals = -1;
    std::optional<RouteMatch> result;
    for (const RouteEntry& r : routeTable()) {
        const QStringList pattern = r.location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pattern.size() != parts.size()) {
            continue;
        }
        RouteMatch m{&r, {}};
        int literals = 0;
        bool ok = true;
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':'))) {
                // mid(1) drops the colon: "/members/42" stores "42" under "id".
                m.params.insert(pattern[i].mid(1), parts[i]);
            } else if (pattern[i] == parts[i]) {
                ++literals;
            } else {
                ok = false;
            }
        }
        // Strictly greater, so on a tie the earlier table entry stays. "/members/new" scores 2 on
        // its own pattern and 1 on "/members/:id", so the result does not depend on which comes
        // first.
        if (ok && literals > bestLiterals) {
            bestLiterals = literals;
            result = m;
        }
    }
    return result;
}

qint64 planIdParam(const QString& text)
{
    bool ok = false;
    // A number too large for 64 bits fails the conversion as well and gives 0, the same result as
    // the text "0".
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

bool memberFormFocusesPhone(const QHash<QString, QString>& query)
{
    return query.value(QStringLiteral("focus")) == QLatin1String("phone");
}

namespace guardlists {

// The guard uses these as prefixes. Below "/settings/notifications" just the preferences page is
// listed, so the notifications page itself stays open to other roles.
const QStringList& ownerOnlyPages()
{
    static const QStringList l{
        "/accounts",           "/settings/gym",   "/settings/plans",    "/settings/staff",
        "/settings/reminders", "/settings/cards", "/settings/whatsapp", "/settings/notifications/preferences"};
    return l;
}

const QStringList& legalPages()
{
    static const QStringList l{"/legal/privacy", "/legal/terms"};
    return l;
}

const QStringList& personalPages()
{
    static const QStringList l{
        "/settings",           "/settings/notifications", "/settings/password", "/settings/delete-account",
        "/settings/guide",     "/settings/faq",           "/settings/contact",  "/settings/about",
        "/settings/whats-new", "/settings/privacy",       "/settings/terms",    "/settings/licenses"};
    return l;
}

// Compared whole, not as prefixes, because "/" as a prefix would match every location. Once the
// session is usable, the guard moves the user on from these pages to "/checkin".
const QStringList& startPages()
{
    static const QStringList l{"/splash", "/onboarding", "/login", "/change-password", "/"};
    return l;
}

}  // namespace guardlists

bool checkinRoleMayOpen(const QString& loc)
{
    // The guard sends refused locations to "/checkin"; refusing it here would redirect it to
    // itself until the limit.
    if (loc == QLatin1String("/checkin")) {
        return true;
    }
    if (loc.startsWith(QLatin1String("/cards/"))) {
        return true;
    }
    for (const QString& e : guardlists::personalPages()) {
        if (loc == e || loc.startsWith(e + QLatin1Char('/'))) {
            // The "/settings" entry already admits its subpages, so the owner-only list has the
            // last word: "/settings/gym" gets this far and is refused, "/settings/faq" is allowed.
            return !startsWithAny(loc, guardlists::ownerOnlyPages());
        }
    }
    return false;
}

// The first check that applies decides, so the order is part of the rules: loading, onboarding and
// a required update come before any question of who is signed in, and roles come last.
std::optional<QString> redirectGuard(const QString& loc, const GuardInputs& in)
{
    // Already being on the target lets the navigation stand; returning the target again would loop
    // until kRedirectLimit.
    const auto goTo = [&](const char* target) -> std::optional<QString> {
        const QString t = QString::fromLatin1(target);
        if (loc == t) {
            return std::nullopt;
        }
        return t;
    };
    // While the session loads, a missing one does not yet mean signed out, so this must precede
    // the login check.
    if (!in.bootstrapDone || in.sessionLoading) {
        return goTo("/splash");
    }
    if (!in.onboardingSeen) {
        return goTo("/onboarding");
    }
    if (in.update == AppUpdateStatus::required) {
        return goTo("/update-required");
    }
    // No update is required at this point, so the page is left. A signed-out user gets "/checkin"
    // here and "/login" on the next pass.
    if (loc == QLatin1String("/update-required")) {
        return QStringLiteral("/checkin");
    }
    // Placed ahead of the session checks so that the legal texts open when signed out or while a
    // password change is pending.
    if (startsWithAny(loc, guardlists::legalPages())) {
        return std::nullopt;
    }
    if (!in.session) {
        return goTo("/login");
    }
    if (in.session->mustChangePassword) {
        return goTo("/change-password");
    }
    if (guardlists::startPages().contains(loc)) {
        return QStringLiteral("/checkin");
    }
    const UserRole role = in.session->role;
    if (role != UserRole::owner && startsWithAny(loc, guardlists::ownerOnlyPages())) {
        return QStringLiteral("/checkin");
    }
    // Staff are not held to this list: "/members" opens for them but sends the checkin role back
    // to "/checkin".
    if (role == UserRole::checkin && !checkinRoleMayOpen(loc)) {
        return QStringLiteral("/checkin");
    }
    return std::nullopt;
}

RedirectOutcome resolveRedirects(const QString& location, const GuardInputs& in)
{
    // Each pass sees the same inputs, so a chain of redirects is judged on one snapshot even if a
    // provider changes meanwhile.
    return resolveRedirects(location, [&in](const QString& loc) { return redirectGuard(loc, in); });
}

RedirectOutcome resolveRedirects(const QString& location, const Guard& guard)
{
    QString current = location;
    for (int redirects = 0;; ++redirects) {
        const auto next = guard(current);
        if (!next) {
            return {current, false};
        }
        // Tested after the guard has answered: five redirects are followed, and a sixth request
        // ends the loop with the location reached by the fifth. A guard that settles on its sixth
        // call still succeeds.
        if (redirects == kRedirectLimit) {
            return {current, true};
        }
        current = *next;
    }
}

// The providers read here are the ones RouterRefresh listens to. A new guard input needs a
// connection there too, or its change will not cause the guard to run again.
GuardInputs readGuardInputs(ProviderContainer& c)
{
    GuardInputs in;
    in.bootstrapDone = c.read(bootstrapDoneProvider).state();
    SessionNotifier& session = c.read(sessionProvider);
    in.sessionLoading = session.isLoading();
    in.session = session.current();
    in.onboardingSeen = c.read(onboardingSeenProvider).state();
    in.update = c.read(updateStatusProvider).state();
    return in;
}

RouterRefresh::RouterRefresh(ProviderContainer& c)
{
    const auto bump = [this] {
        // Counted before the signal, so a listener that reads count() sees the new step.
        ++count_;
        emit changed();
    };
    connect(&c.read(sessionProvider), &Notifier::changed, this, bump);
    connect(&c.read(bootstrapDoneProvider), &Notifier::changed, this, bump);
    connect(&c.read(onboardingSeenProvider), &Notifier::changed, this, bump);
    connect(&c.read(updateStatusProvider), &Notifier::changed, this, bump);
}

}  // namespace korvane::frame
