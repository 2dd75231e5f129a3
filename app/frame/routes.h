#pragma once
// The app's locations and the redirect guard, as pure logic; the router views build on
// this table.
#include "app/frame/session_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::frame {

enum class PageKind { plain, detail };

enum class AppTab { checkin, members, accounts, settings };

struct RouteEntry {
    QString path;      // as declared; child paths are relative to their parent
    QString location;  // full pattern, parameters as ":name"
    QString name;      // empty when the route has no name
    PageKind page = PageKind::plain;
    bool narrowFrame = false;
    QString screen;                // the screen the route shows
    std::optional<AppTab> branch;  // shell branch, none for top-level routes
};

// Every route, top-level ones first, then the four branches in tab order.
const QList<RouteEntry>& routeTable();

struct RouteMatch {
    const RouteEntry* route = nullptr;
    QHash<QString, QString> params;
};

// The route whose full pattern matches the location (path without query); none when
// no route matches.
std::optional<RouteMatch> matchRoute(const QString& location);

// The plan id of the price-history route: a decimal integer, 0 when it is not one.
qint64 planIdParam(const QString& text);
// The member form focuses the phone exactly when the query "focus" is "phone".
bool memberFormFocusesPhone(const QHash<QString, QString>& query);

namespace guardlists {
const QStringList& ownerOnlyPages();
const QStringList& legalPages();
const QStringList& personalPages();
const QStringList& startPages();
}  // namespace guardlists

// Everything the guard reads, taken at the moment it runs.
struct GuardInputs {
    bool bootstrapDone = false;
    bool sessionLoading = false;
    std::optional<SessionSnapshot> session;  // none: signed out, or the restore failed
    bool onboardingSeen = false;
    AppUpdateStatus update = AppUpdateStatus::none;
};

// The location to go to instead of `location`, or none to let the navigation through.
std::optional<QString> redirectGuard(const QString& location, const GuardInputs& in);
bool checkinRoleMayOpen(const QString& location);

constexpr int kRedirectLimit = 5;

struct RedirectOutcome {
    QString location;
    bool tooManyRedirects = false;  // the router shows its error page
};

// Applies the guard to the target and again to every location it returns, at most
// kRedirectLimit redirects in a row.
RedirectOutcome resolveRedirects(const QString& location, const GuardInputs& in);
using Guard = std::function<std::optional<QString>(const QString&)>;
RedirectOutcome resolveRedirects(const QString& location, const Guard& guard);

class ProviderContainer;
// The guard inputs read from the container's providers now.
GuardInputs readGuardInputs(ProviderContainer& c);

// Counts changes of the guard's inputs; the router re-runs the guard on each step.
class RouterRefresh : public Notifier {
public:
    explicit RouterRefresh(ProviderContainer& c);
    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace korvane::frame
