/*
 * Turns location strings into page stacks and reports each stack change as a signal. A requested
 * location goes through the guard, is matched against the route table and becomes a page entry;
 * that entry lands on the root stack if its route has no branch, else on a branch stack under the
 * shell. Stacks change first, signals follow in the same order, and locationChanged comes last, so
 * that whoever reads location() then sees the settled state. Views depend on that order, because
 * they replay the pushes, pops and resets one by one.
 */
#include "app/root/router.h"

#include <QUrl>
#include <QUrlQuery>

namespace korvane::root {

using frame::RouteEntry;

namespace {

QString pathOf(const QString& location)
{
    // "/members?x=1" gives "/members"; a location without a question mark comes back whole.
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    return q < 0 ? location : location.left(q);
}

QHash<QString, QString> queryOf(const QString& location)
{
    QHash<QString, QString> out;
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q < 0) {
        return out;
    }
    const QUrlQuery query(location.mid(q + 1));
    // Keys and values are percent-decoded here. A repeated key keeps its last value, since insert
    // replaces: "a=1&a=2" gives a=2.
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) {
        out.insert(k, v);
    }
    return out;
}

// True when `prefix` is the pattern of `pattern` cut at a segment boundary.
bool isSegmentPrefix(const QString& prefix, const QString& pattern)
{
    // The added slash keeps the cut on a segment boundary: "/members" is a prefix of
    // "/members/:id" but not of "/membership".
    return pattern == prefix || pattern.startsWith(prefix + QLatin1Char('/'));
}

// Puts parameter values in place of the ":name" segments: "/members/:id" with id=17 gives
// "/members/17". A missing parameter leaves an empty segment, and parameters the pattern does not
// name are dropped.
QString fill(const QString& pattern, const QHash<QString, QString>& params)
{
    QStringList parts = pattern.split(QLatin1Char('/'));
    for (QString& p : parts) {
        if (p.startsWith(QLatin1Char(':'))) {
            p = params.value(p.mid(1));
        }
    }
    return parts.join(QLatin1Char('/'));
}

QVariantMap toVariantMap(const QHash<QString, QString>& h)
{
    QVariantMap m;
    for (auto it = h.constBegin(); it != h.constEnd(); ++it) {
        m.insert(it.key(), it.value());
    }
    return m;
}

}  // namespace

QVariantMap screenArguments(const RouteEntry& route, const QHash<QString, QString>& params,
                            const QHash<QString, QString>& query)
{
    // All path parameters go in under their own names; the cases below add the names particular
    // screens expect.
    QVariantMap args = toVariantMap(params);
    const QString screen = route.screen.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon of the table's screen name, so
    // "ChangePasswordScreen:forced" gives "forced"; empty when there is no colon.
    const QString variant = route.screen.section(QLatin1Char(':'), 1);
    if (screen == QLatin1String("MemberFormScreen")) {
        args.insert(QStringLiteral("memberId"), params.value(QStringLiteral("id")));
        // The query can ask for the phone field only when the route carries a member id.
        args.insert(QStringLiteral("focusPhone"),
                    params.contains(QStringLiteral("id")) && frame::memberFormFocusesPhone(query));
    } else if (screen == QLatin1String("MemberDetailScreen") || screen == QLatin1String("SubscriptionFormScreen")
               || screen == QLatin1String("MemberCardScreen")) {
        args.insert(QStringLiteral("memberId"), params.value(QStringLiteral("id")));
    } else if (screen == QLatin1String("PriceHistoryScreen")) {
        args.insert(QStringLiteral("planId"), frame::planIdParam(params.value(QStringLiteral("id"))));
    } else if (screen == QLatin1String("TermsScreen")) {
        args.insert(QStringLiteral("legalKind"), variant);
    } else if (screen == QLatin1String("ChangePasswordScreen")) {
        args.insert(QStringLiteral("forced"), variant == QLatin1String("forced"));
    }
    return args;
}

QVariantMap PageEntry::toVariant() const
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("location"), location);
    m.insert(QStringLiteral("path"), path);
    m.insert(QStringLiteral("error"), error);
    // A null route marks the error page. It gets the same screen, detail, framed and args keys as
    // a routed page, but no pattern or name.
    if (route) {
        m.insert(QStringLiteral("pattern"), route->location);
        m.insert(QStringLiteral("name"), route->name);
        m.insert(QStringLiteral("screen"), route->screen.section(QLatin1Char(':'), 0, 0));
        m.insert(QStringLiteral("detail"), route->page == frame::PageKind::detail);
        m.insert(QStringLiteral("framed"), route->narrowFrame);
        m.insert(QStringLiteral("args"), screenArguments(*route, params, query));
    } else {
        m.insert(QStringLiteral("screen"), QStringLiteral("ErrorPage"));
        m.insert(QStringLiteral("detail"), false);
        m.insert(QStringLiteral("framed"), false);
        m.insert(QStringLiteral("args"), QVariantMap{});
    }
    return m;
}

QVariantMap Router::RootEntry::toVariant() const
{
    if (shell) {
        // Id 0 is free for the shell because page ids count up from 1.
        return {{QStringLiteral("shell"), true}, {QStringLiteral("id"), 0}};
    }
    QVariantMap m = page.toVariant();
    m.insert(QStringLiteral("shell"), false);
    return m;
}

Router::Router(Guard guard, QObject* parent) : QObject(parent), guard_(std::move(guard)) {}

QString Router::branchRoot(int branch)
{
    static const char* roots[kBranches] = {"/checkin", "/members", "/accounts", "/settings"};
    // Clamped, so an index outside the range still gives a path: -1 gives "/checkin" and 9 gives
    // "/settings".
    return QString::fromLatin1(roots[std::clamp(branch, 0, kBranches - 1)]);
}

void Router::start(const QString& initial)
{
    go(initial.isEmpty() || initial == QLatin1String("/") ? QStringLiteral("/splash") : initial);
}

QString Router::location() const
{
    if (root_.isEmpty()) {
        return {};
    }
    if (!root_.last().shell) {
        return root_.last().page.location;
    }
    // With the shell on top, the location is that of the current branch's top page; an empty
    // branch answers with its root.
    const auto& stack = branches_[currentBranch_];
    return stack.isEmpty() ? branchRoot(currentBranch_) : stack.last().location;
}

std::optional<PageEntry> Router::pageFor(const QString& location)
{
    const QString path = pathOf(location);
    const auto match = frame::matchRoute(path);
    if (!match) {
        return std::nullopt;
    }
    PageEntry p;
    // Every entry gets a fresh id, so the same location opened twice makes two distinct pages.
    p.id = nextId_++;
    p.location = location;
    p.path = path;
    p.route = match->route;
    p.params = match->params;
    p.query = queryOf(location);
    return p;
}

// Location, path and route stay unset, so location() is empty while this page is on top.
PageEntry Router::errorPage(const QString& reason)
{
    PageEntry p;
    p.id = nextId_++;
    p.error = reason;
    return p;
}

// Builds the pages that belong under a leaf, so that Back has somewhere to go when the leaf is
// opened directly. A leaf "/members/:id" with id=17 yields "/members", if the table lists it
// earlier in the same branch, then the leaf itself. The scan stops at the leaf, so parents must
// stand before their children in the route table. Parents get no query.
QList<PageEntry> Router::branchChain(const PageEntry& leaf)
{
    QList<PageEntry> chain;
    for (const RouteEntry& r : frame::routeTable()) {
        if (&r == leaf.route) {
            break;
        }
        if (r.branch == leaf.route->branch && isSegmentPrefix(r.location, leaf.route->location)) {
            PageEntry p;
            p.id = nextId_++;
            p.route = &r;
            p.path = fill(r.location, leaf.params);
            p.location = p.path;
            for (auto it = leaf.params.constBegin(); it != leaf.params.constEnd(); ++it) {
                if (r.location.contains(QLatin1Char(':') + it.key())) {
                    p.params.insert(it.key(), it.value());
                }
            }
            chain << p;
        }
    }
    chain << leaf;
    return chain;
}

std::optional<QString> Router::guarded(const QString& location)
{
    const QString path = pathOf(location);
    // The guard sees the path alone. Without a guard, every path passes unchanged.
    const frame::RedirectOutcome out = guard_ ? guard_(path) : frame::RedirectOutcome{path, false};
    if (out.tooManyRedirects) {
        resetRoot({RootEntry{false, errorPage(QStringLiteral("too many redirects"))}});
        clearBranches();
        announceLocation();
        return std::nullopt;
    }
    // An unchanged path returns the full location, which keeps its query; a redirect returns the
    // guard's own location.
    return out.location == path ? location : out.location;
}

void Router::go(const QString& requested)
{
    const auto target = guarded(requested);
    if (!target) {
        return;
    }
    auto page = pageFor(*target);
    if (!page) {
        resetRoot({RootEntry{false, errorPage(QStringLiteral("no page at ") + pathOf(*target))}});
        clearBranches();
        announceLocation();
        return;
    }
    // A route without a branch replaces the shell too, so the branch stacks are emptied with it.
    if (!page->route->branch) {
        resetRoot({RootEntry{false, *page}});
        clearBranches();
        announceLocation();
        return;
    }
    const int b = static_cast<int>(*page->route->branch);
    if (!shellShown()) {
        clearBranches();
        resetRoot({RootEntry{true, {}}});
    } else if (root_.size() > 1) {
        // Drops the pages lying over the shell but keeps the branch stacks, so other tabs stay as
        // they were.
        resetRoot({RootEntry{true, {}}});
    }
    // The branch is filled before it is made current, so its pages are in place when
    // currentBranchChanged fires.
    syncBranch(b, branchChain(*page));
    setBranch(b);
    announceLocation();
}

void Router::push(const QString& requested)
{
    const auto target = guarded(requested);
    if (!target) {
        return;
    }
    // A redirected push becomes a go(), which replaces pages instead of stacking the redirect's
    // target on the current one. Comparing paths is enough, as the guard does not see the query.
    if (pathOf(*target) != pathOf(requested)) {
        go(*target);
        return;
    }
    auto page = pageFor(*target);
    if (!page) {
        // go() finds no page either and shows the error page.
        go(*target);
        return;
    }
    if (!page->route->branch) {
        root_.append(RootEntry{false, *page});
        Q_EMIT rootPushed(root_.last().toVariant());
        announceLocation();
        return;
    }
    // A branch page needs the shell beneath it; go() builds the shell and the page's parents.
    if (!shellShown()) {
        go(*target);
        return;
    }
    if (root_.size() > 1) {
        resetRoot({RootEntry{true, {}}});
    }
    const int b = static_cast<int>(*page->route->branch);
    // A page of another area opened from this one (a member from a report) goes on top
    // of the page it was opened from: the tab stays and Back returns there.
    if (b != currentBranch_ && !branches_[currentBranch_].isEmpty()) {
        branches_[currentBranch_].append(*page);
        Q_EMIT branchPushed(currentBranch_, page->toVariant());
        announceLocation();
        return;
    }
    // An empty branch gets the page's parents as well; a filled one takes just the page on top.
    if (branches_[b].isEmpty()) {
        syncBranch(b, branchChain(*page));
    } else {
        branches_[b].append(*page);
        Q_EMIT branchPushed(b, page->toVariant());
    }
    setBranch(b);
    announceLocation();
}

// The first table entry with this name wins; an unknown name does nothing.
void Router::pushNamed(const QString& name, const QVariantMap& params)
{
    for (const RouteEntry& r : frame::routeTable()) {
        if (r.name == name) {
            QHash<QString, QString> p;
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
                p.insert(it.key(), it.value().toString());
            }
            push(fill(r.location, p));
            return;
        }
    }
}

void Router::replaceNamed(const QString& name, const QVariantMap& params)
{
    // Both steps announce, so locationChanged can fire first for the uncovered page and then for
    // the new one.
    pop();
    pushNamed(name, params);
}

bool Router::canPop() const
{
    if (root_.size() > 1) {
        return true;
    }
    return shellShown() && branches_[currentBranch_].size() > 1;
}

// Pages over the shell go first, then those of the current branch. The first page of a stack
// stays, and then nothing is announced.
void Router::pop()
{
    if (root_.size() > 1) {
        root_.removeLast();
        Q_EMIT rootPopped();
    } else if (shellShown() && branches_[currentBranch_].size() > 1) {
        branches_[currentBranch_].removeLast();
        Q_EMIT branchPopped(currentBranch_);
    } else {
        return;
    }
    announceLocation();
}

void Router::goBranch(int index, bool initialLocation)
{
    if (index < 0 || index >= kBranches) {
        return;
    }
    const auto& stack = branches_[index];
    // Copied before the guard runs, since guarded() may clear the branch stacks that `stack`
    // refers to.
    const QString target = initialLocation || stack.isEmpty() ? branchRoot(index) : stack.last().location;
    const auto allowed = guarded(target);
    if (!allowed) {
        return;
    }
    // go() handles a redirect, and also the case where there is no shell to switch branches in.
    if (pathOf(*allowed) != pathOf(target) || !shellShown()) {
        go(*allowed);
        return;
    }
    if (root_.size() > 1) {
        resetRoot({RootEntry{true, {}}});
    }
    if (initialLocation || stack.isEmpty()) {
        // Each branch root must have an entry in the route table, because the result is
        // dereferenced unchecked.
        syncBranch(index, branchChain(*pageFor(branchRoot(index))));
    }
    setBranch(index);
    announceLocation();
}

void Router::refresh()
{
    const QString current = location();
    // Empty before start() and while the error page shows; there is no path to check then.
    if (current.isEmpty()) {
        return;
    }
    const QString path = pathOf(current);
    const frame::RedirectOutcome out = guard_ ? guard_(path) : frame::RedirectOutcome{path, false};
    if (out.tooManyRedirects || out.location != path) {
        // On a redirect loop, go() runs the guard again on the current location, and guarded()
        // then shows the error page.
        go(out.tooManyRedirects ? current : out.location);
    }
}

QVariantList Router::rootPages() const
{
    QVariantList out;
    for (const auto& e : root_) {
        out << e.toVariant();
    }
    return out;
}

QVariantList Router::branchPages(int branch) const
{
    QVariantList out;
    if (branch >= 0 && branch < kBranches) {
        for (const auto& p : branches_[branch]) {
            out << p.toVariant();
        }
    }
    return out;
}

// Changes and reports the root stack only; callers deal with the branches and announce the
// location themselves.
void Router::resetRoot(QList<RootEntry> entries)
{
    root_ = std::move(entries);
    Q_EMIT rootReset(rootPages());
}

void Router::clearBranches()
{
    for (int b = 0; b < kBranches; ++b) {
        if (!branches_[b].isEmpty()) {
            branches_[b].clear();
            // Only branches that had pages are reported. The current branch index stays as it is.
            Q_EMIT branchReset(b, {});
        }
    }
}

void Router::setBranch(int b)
{
    if (b != currentBranch_) {
        currentBranch_ = b;
        Q_EMIT currentBranchChanged();
    }
}

// Brings a branch to `chain` with the fewest view changes: the shared bottom pages stay, with
// their ids, and the rest is popped and pushed. From [A, B] to [A, C, D] that is one pop and two
// pushes. Locations are compared with their query, so a changed query counts as another page.
void Router::syncBranch(int b, const QList<PageEntry>& chain)
{
    auto& stack = branches_[b];
    qsizetype common = 0;
    while (common < stack.size() && common < chain.size() && stack[common].location == chain[common].location) {
        ++common;
    }
    // Nothing in common: one reset replaces the whole stack, which is never popped down to empty.
    if (common == 0 && !stack.isEmpty()) {
        stack = chain;
        Q_EMIT branchReset(b, branchPages(b));
        return;
    }
    while (stack.size() > common) {
        stack.removeLast();
        Q_EMIT branchPopped(b);
    }
    for (qsizetype i = common; i < chain.size(); ++i) {
        stack.append(chain[i]);
        // The first page of an empty branch is reported as a reset, the later ones as pushes on
        // top of it.
        if (stack.size() == 1) {
            Q_EMIT branchReset(b, branchPages(b));
        } else {
            Q_EMIT branchPushed(b, chain[i].toVariant());
        }
    }
}

void Router::announceLocation()
{
    Q_EMIT locationChanged();
}

}  // namespace korvane::root
