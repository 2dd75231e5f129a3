// The router's page stacks: per-branch stacks, pops, re-taps, the query of the
// member form and what the guard decides.
#include "app/root/router.h"

#include <gtest/gtest.h>

using korvane::frame::RedirectOutcome;
using korvane::root::Router;

namespace {

// Lets everything through, except locations listed in `redirects`.
struct FakeGuard {
    QHash<QString, QString> redirects;
    // A path without an entry is its own default and comes back unchanged, which means no
    // redirect. The second value stays false; a guard that sets it gets the error page, as the
    // redirect loop test shows.
    RedirectOutcome operator()(const QString& path) const { return {redirects.value(path, path), false}; }
};

// Lists the locations from the branch's root up to the page on top.
QStringList paths(const Router& r, int branch)
{
    QStringList out;
    for (const auto& p : r.branchStack(branch)) out << p.location;
    return out;
}

// These are the router's own branch numbers, so they have to follow its tab order.
constexpr int kCheckin = 0;
constexpr int kMembers = 1;
constexpr int kAccounts = 2;
constexpr int kSettings = 3;

TEST(RouterTest, DeepLocationBuildsItsBranchStackAndEscapePopsOnlyDetailPages)
{
    Router r(FakeGuard{});
    // One location opens three pages, because its parents are put beneath it. Each pop then
    // uncovers the next parent until the tab's root is left.
    r.go("/members/5/edit");
    EXPECT_TRUE(r.shellShown());
    EXPECT_EQ(r.currentBranch(), kMembers);
    EXPECT_EQ(paths(r, kMembers), (QStringList{"/members", "/members/5", "/members/5/edit"}));
    EXPECT_TRUE(r.canPop());
    r.pop();
    EXPECT_EQ(r.location(), "/members/5");
    r.pop();
    EXPECT_EQ(r.location(), "/members");
    EXPECT_FALSE(r.canPop());
    r.pop();  // a tab root stays
    EXPECT_EQ(r.location(), "/members");
}

TEST(RouterTest, BranchStacksSurviveTabSwitchesAndReTapResets)
{
    Router r(FakeGuard{});
    r.go("/members");
    r.push("/members/5");
    // False as the second argument keeps whatever the target branch holds. A branch that was not
    // opened yet starts at its root, here /settings.
    r.goBranch(kSettings, false);
    EXPECT_EQ(r.location(), "/settings");
    r.goBranch(kMembers, false);
    EXPECT_EQ(r.location(), "/members/5");
    // Tapping the tab that shows resets it to its root.
    r.goBranch(kMembers, true);
    EXPECT_EQ(paths(r, kMembers), QStringList{"/members"});
}

TEST(RouterTest, APageOfAnotherAreaOpensOnTopAndBackReturnsToWhereItWasOpened)
{
    struct Case {
        const char* from;
        int branch;
        const char* opened;
    };
    const Case cases[] = {
        {"/accounts/expiring", kAccounts, "/members/17"},
        {"/accounts/inactive", kAccounts, "/members/23"},
        {"/settings/notifications", kSettings, "/members/5"},
        {"/checkin", kCheckin, "/members/9"},
    };
    // A pushed page joins the branch that is showing, even when its path belongs to the members
    // area. The members stack therefore stays empty in a fresh router that never opened that tab.
    for (const Case& c : cases) {
        Router r(FakeGuard{});
        r.go(c.from);
        r.push(c.opened);
        EXPECT_EQ(r.location(), c.opened) << c.from;
        EXPECT_EQ(r.currentBranch(), c.branch) << c.from << ": the tab stays";
        EXPECT_TRUE(r.canPop()) << c.from;
        r.pop();
        EXPECT_EQ(r.location(), c.from) << c.from;
        EXPECT_EQ(r.currentBranch(), c.branch) << c.from;
        // The members tab keeps its own stack.
        EXPECT_TRUE(paths(r, kMembers).isEmpty()) << c.from;
    }
}

TEST(RouterTest, TopLevelPagesCoverTheShellAndGoingThereDropsIt)
{
    Router r(FakeGuard{});
    r.go("/members/5");
    r.push("/cards/5");
    // The two root pages are the shell and the card above it. The branch stack beneath is
    // untouched, so one pop returns to /members/5, whereas go("/login") replaces the shell and
    // clears its branches.
    EXPECT_EQ(r.rootDepth(), 2);
    EXPECT_EQ(r.location(), "/cards/5");
    r.pop();
    EXPECT_EQ(r.location(), "/members/5");
    r.go("/login");
    EXPECT_FALSE(r.shellShown());
    EXPECT_TRUE(r.branchStack(kMembers).isEmpty());
}

TEST(RouterTest, ScreenArgumentsComeFromPathAndQuery)
{
    struct Case {
        const char* location;
        const char* key;
        QVariant expected;
    };
    // A plan id that is not a number becomes 0, and "forced" depends on which of the two password
    // paths is used, not on a query.
    const Case cases[] = {
        {"/members/5/edit?focus=phone", "focusPhone", true},
        {"/members/5/edit?focus=name", "focusPhone", false},
        {"/members/5/edit", "focusPhone", false},
        {"/members/new", "focusPhone", false},
        {"/members/5/edit", "memberId", "5"},
        {"/settings/plans/12/history", "planId", 12},
        {"/settings/plans/abc/history", "planId", 0},
        {"/legal/terms", "legalKind", "terms"},
        {"/change-password", "forced", true},
        {"/settings/password", "forced", false},
    };
    for (const Case& c : cases) {
        Router r(FakeGuard{});
        r.go(c.location);
        // Inside the shell the opened page is the last of the current branch; without the shell it
        // is the last root page.
        const QVariantList pages = r.shellShown() ? r.branchPages(r.currentBranch()) : r.rootPages();
        const QVariantMap args = pages.last().toMap().value("args").toMap();
        // Comparing as text lets one table hold bools, numbers and strings. A missing key gives an
        // empty string, which differs from "false" and "0", so an argument left out fails as well.
        EXPECT_EQ(args.value(c.key).toString(), c.expected.toString()) << c.location << " " << c.key;
    }
}

TEST(RouterTest, GuardRedirectsAndRefreshFollowIt)
{
    FakeGuard guard;
    guard.redirects.insert("/members", "/login");
    // The router keeps its own copy of the callable. Sharing the guard through a pointer lets the
    // later change to its redirects reach that copy.
    auto live = std::make_shared<FakeGuard>(guard);
    Router r([live](const QString& p) { return (*live)(p); });
    r.go("/members");
    EXPECT_EQ(r.location(), "/login");
    // An input changes: the guard now sends /login on to /checkin.
    live->redirects = {{"/login", "/checkin"}};
    // The refresh asks the guard about the present location, /login, and not about /members, which
    // was requested first.
    r.refresh();
    EXPECT_EQ(r.location(), "/checkin");
    EXPECT_EQ(r.currentBranch(), 0);
}

TEST(RouterTest, UnknownLocationsAndRedirectLoopsShowTheErrorPage)
{
    // This guard reports a loop through the flag while leaving the path unchanged, so the flag
    // alone has to lead to the error page.
    Router loop([](const QString& p) { return RedirectOutcome{p, true}; });
    loop.go("/members");
    EXPECT_EQ(loop.rootPages().first().toMap().value("screen"), "ErrorPage");

    Router r(FakeGuard{});
    r.go("/nowhere");
    EXPECT_EQ(r.rootPages().first().toMap().value("screen"), "ErrorPage");
}

TEST(RouterTest, NamedRoutesFillTheirParameters)
{
    Router r(FakeGuard{});
    r.go("/members/9");
    // The name selects a path pattern and the id fills it, giving /cards/9; the next call puts the
    // same id in the middle of its path.
    r.pushNamed("memberCard", {{"id", "9"}});
    EXPECT_EQ(r.location(), "/cards/9");
    r.pushNamed("subscriptionRenew", {{"id", "9"}});
    EXPECT_EQ(r.location(), "/members/9/subscribe");
}

TEST(RouterTest, ReplacingAPageLeavesBackToWhereItWasOpened)
{
    Router r(FakeGuard{});
    r.go("/members/9");
    r.pushNamed("subscriptionRenew", {{"id", "9"}});
    // The receipt takes the place of the renewal form, so going back skips the form and lands on
    // the member page that opened it.
    r.replaceNamed("receipt", {{"paymentId", "p1"}});
    EXPECT_EQ(r.location(), "/receipts/p1");
    EXPECT_EQ(paths(r, kMembers), (QStringList{"/members", "/members/9"}));
    r.pop();
    EXPECT_EQ(r.location(), "/members/9");
}

}  // namespace
