// The redirect guard as a matrix of locations, roles and start-up states, the route
// table's matching, and the refresh trigger.
#include "app/frame/routes.h"
#include "app/frame/frame_providers.h"

#include "frame_test_util.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>

namespace korvane::frame {
namespace {

// Means no redirect; expectation() turns it into std::nullopt.
constexpr const char* STAY = "";
constexpr const char* C = "/checkin";
constexpr const char* L = "/login";

// Expected outcome in the ordinary state (start-up over, onboarding seen, no update
// required, no password change due), per role; "" means the navigation goes through.
struct Row {
    const char* loc;
    const char* owner;
    const char* staff;
    const char* checkin;
    const char* none;  // no session
};

// Built once and returned by reference. The role matrix and the gate checks walk the same list, so
// a location added here is tested in both.
const QList<Row>& rows()
{
    // Each cell is the guard's answer for a single step, not the end of a chain. That is why
    // /update-required without a session gives /checkin, from where a second step leads to /login.
    // "/nowhere" is in no route table entry, yet the guard still answers for it: owner and staff
    // pass, the other two are sent away.
    static const QList<Row> r{
        {"/splash", C, C, C, L},
        {"/onboarding", C, C, C, L},
        {"/update-required", C, C, C, C},
        {"/login", C, C, C, STAY},
        {"/legal/privacy", STAY, STAY, STAY, STAY},
        {"/legal/terms", STAY, STAY, STAY, STAY},
        {"/cards/17", STAY, STAY, STAY, L},
        {"/receipts/17", STAY, STAY, C, L},
        {"/change-password", C, C, C, L},
        {"/checkin", STAY, STAY, STAY, L},
        {"/members", STAY, STAY, C, L},
        {"/members/new", STAY, STAY, C, L},
        {"/members/17", STAY, STAY, C, L},
        {"/members/17/edit", STAY, STAY, C, L},
        {"/members/17/subscribe", STAY, STAY, C, L},
        {"/accounts", STAY, C, C, L},
        {"/accounts/expenses", STAY, C, C, L},
        {"/accounts/expiring", STAY, C, C, L},
        {"/accounts/inactive", STAY, C, C, L},
        {"/accounts/guests", STAY, C, C, L},
        {"/accounts/custom-prices", STAY, C, C, L},
        {"/accounts/cash-book", STAY, C, C, L},
        {"/settings", STAY, STAY, STAY, L},
        {"/settings/gym", STAY, C, C, L},
        {"/settings/plans", STAY, C, C, L},
        {"/settings/plans/12/history", STAY, C, C, L},
        {"/settings/staff", STAY, C, C, L},
        {"/settings/reminders", STAY, C, C, L},
        {"/settings/cards", STAY, C, C, L},
        {"/settings/whatsapp", STAY, C, C, L},
        {"/settings/notifications", STAY, STAY, STAY, L},
        {"/settings/notifications/preferences", STAY, C, C, L},
        {"/settings/password", STAY, STAY, STAY, L},
        {"/settings/delete-account", STAY, STAY, STAY, L},
        {"/settings/guide", STAY, STAY, STAY, L},
        {"/settings/faq", STAY, STAY, STAY, L},
        {"/settings/contact", STAY, STAY, STAY, L},
        {"/settings/about", STAY, STAY, STAY, L},
        {"/settings/whats-new", STAY, STAY, STAY, L},
        {"/settings/privacy", STAY, STAY, STAY, L},
        {"/settings/terms", STAY, STAY, STAY, L},
        {"/settings/licenses", STAY, STAY, STAY, L},
        {"/", C, C, C, L},
        {"/nowhere", STAY, STAY, C, L},
    };
    return r;
}

// Converts a table cell into the guard's own return type, so the two can be compared directly.
std::optional<QString> expectation(const char* e)
{
    return *e ? std::optional<QString>(QString::fromLatin1(e)) : std::nullopt;
}

enum class Who { owner, staff, checkin, none };
constexpr Who kWho[] = {Who::owner, Who::staff, Who::checkin, Who::none};

// Builds the inputs for the state that Row describes. Fields not set here, such as the update
// status and sessionLoading, keep their defaults, and tests then change just the field they are
// about.
GuardInputs ordinary(Who who)
{
    GuardInputs in;
    in.bootstrapDone = true;
    in.onboardingSeen = true;
    // For Who::none the optional session stays empty, which is how the guard sees a signed-out
    // user.
    if (who != Who::none) {
        SessionSnapshot s;
        s.role = who == Who::owner ? UserRole::owner : who == Who::staff ? UserRole::staff : UserRole::checkin;
        in.session = s;
    }
    return in;
}

const char* pick(const Row& r, Who who)
{
    switch (who) {
    case Who::owner:
        return r.owner;
    case Who::staff:
        return r.staff;
    case Who::checkin:
        return r.checkin;
    case Who::none:
        // Leaves the switch for the final return, so the function returns a value on every path.
        break;
    }
    return r.none;
}

TEST(FrameRedirectGuard, OrdinaryStateByRole)
{
    for (const Row& r : rows()) {
        for (Who who : kWho) {
            EXPECT_EQ(redirectGuard(r.loc, ordinary(who)), expectation(pick(r, who))) << r.loc << " as " << int(who);
            // An available (not required) update changes nothing.
            GuardInputs available = ordinary(who);
            // Repeats the whole matrix with this one field changed. Only the required status may
            // act as a gate.
            available.update = AppUpdateStatus::available;
            EXPECT_EQ(redirectGuard(r.loc, available), expectation(pick(r, who))) << r.loc;
        }
    }
}

// A gating state sends every location to one page, staying there when already on it;
// `except` decides locations the gate lets through first.
void expectGate(const GuardInputs& in, const QString& page, const std::function<const char*(const QString&)>& except)
{
    for (const Row& r : rows()) {
        const QString loc = r.loc;
        // Some callers pass an empty std::function, which would throw if called, so it is tested
        // first. A null result means that the gate's normal rule applies.
        const char* special = except ? except(loc) : nullptr;
        // Null and STAY differ here. With the gate page /change-password, /legal/terms yields STAY
        // and expects no redirect, /members yields null and expects the gate page, and
        // /change-password itself yields null and stays.
        const std::optional<QString> expected =
            special ? expectation(special) : (loc == page ? std::nullopt : std::optional<QString>(page));
        EXPECT_EQ(redirectGuard(loc, in), expected) << loc.toStdString() << " gate " << page.toStdString();
    }
}

TEST(FrameRedirectGuard, GatesInTheirOrder)
{
    for (Who who : kWho) {
        // Several gates are closed at once, so the answer shows which comes first: start-up before
        // onboarding, onboarding before the update. Each block below opens one more gate.
        GuardInputs notBooted = ordinary(who);
        notBooted.bootstrapDone = false;
        notBooted.onboardingSeen = false;
        notBooted.update = AppUpdateStatus::required;
        expectGate(notBooted, "/splash", {});

        GuardInputs reloading = ordinary(who);
        // Start-up is over, but while the session loads the role is not settled, so every location
        // still waits on /splash.
        reloading.sessionLoading = true;
        expectGate(reloading, "/splash", {});

        GuardInputs newInstall = ordinary(who);
        newInstall.onboardingSeen = false;
        newInstall.update = AppUpdateStatus::required;
        expectGate(newInstall, "/onboarding", {});  // legal pages wait for the onboarding too

        GuardInputs mustUpdate = ordinary(who);
        // Also run with no session: the required update comes before the login page, and /login
        // itself is sent to /update-required.
        mustUpdate.update = AppUpdateStatus::required;
        expectGate(mustUpdate, "/update-required", {});
    }
    // Who::none is left out because the next lines write through in.session, which is empty
    // without a session.
    for (Who who : {Who::owner, Who::staff, Who::checkin}) {
        GuardInputs forced = ordinary(who);
        forced.session->mustChangePassword = true;
        expectGate(forced, "/change-password", [](const QString& loc) -> const char* {
            if (loc.startsWith("/legal/")) return STAY;
            // The guard first leaves the update page for /checkin. From there this same gate sends
            // the next step to /change-password.
            if (loc == "/update-required") return C;
            return nullptr;
        });
    }
}

TEST(FrameRedirectGuard, ChainsEndAtTheirLastRedirect)
{
    // No session at /update-required once the update is no longer required.
    EXPECT_EQ(resolveRedirects("/update-required", ordinary(Who::none)).location, "/login");
    // The result is where the chain settles: staff are sent to /checkin, and the guard lets them
    // stay there, so no further redirect follows.
    EXPECT_EQ(resolveRedirects("/accounts/expenses", ordinary(Who::staff)).location, "/checkin");
    EXPECT_EQ(resolveRedirects("/settings/plans/12/history", ordinary(Who::staff)).location, "/checkin");
    EXPECT_EQ(resolveRedirects("/settings/gym", ordinary(Who::checkin)).location, "/checkin");
    EXPECT_EQ(resolveRedirects("/", ordinary(Who::owner)).location, "/checkin");
    EXPECT_EQ(resolveRedirects("/login", ordinary(Who::owner)).location, "/checkin");
    EXPECT_FALSE(resolveRedirects("/members/5", ordinary(Who::owner)).tooManyRedirects);
}

TEST(FrameRedirectGuard, RedirectLimitIsFive)
{
    int calls = 0;
    // Always answers with the other location, so only the limit can end this chain.
    const auto pingPong = [&](const QString& loc) -> std::optional<QString> {
        ++calls;
        return loc == "/a" ? QString("/b") : QString("/a");
    };
    const RedirectOutcome out = resolveRedirects("/a", pingPong);
    EXPECT_TRUE(out.tooManyRedirects);
    EXPECT_EQ(calls, 6);  // five redirects followed, the sixth refused

    // Exactly five redirects in a row still arrive.
    const auto fiveSteps = [](const QString& loc) -> std::optional<QString> {
        // Drops the slash and counts up: "/3" gives 3 and leads to "/4". At "/5" the answer is no
        // redirect, so the chain ends by itself.
        const int n = loc.mid(1).toInt();
        return n < 5 ? std::optional<QString>("/" + QString::number(n + 1)) : std::nullopt;
    };
    const RedirectOutcome arrived = resolveRedirects("/0", fiveSteps);
    // The guard is asked six times here as well, but the sixth answer is to stay. The limit counts
    // redirects followed, not calls made.
    EXPECT_FALSE(arrived.tooManyRedirects);
    EXPECT_EQ(arrived.location, "/5");
}

TEST(FrameRedirectGuard, CheckinRolePages)
{
    // The pairs mark where prefix matching applies. Pages below /settings/about are open, but
    // /checkin/x is not, and /settings/notifications is open while its preferences page is closed.
    // /settingsx shows that sharing leading letters is not enough, and /cards without an id is
    // refused.
    const QList<QPair<const char*, bool>> cases{
        {"/checkin", true},
        {"/cards/17", true},
        {"/settings", true},
        {"/settings/password", true},
        {"/settings/notifications", true},
        {"/settings/about", true},
        {"/settings/about/x", true},
        {"/members", false},
        {"/members/17", false},
        {"/receipts/17", false},
        {"/settings/notifications/preferences", false},
        {"/settings/gym", false},
        {"/settingsx", false},
        {"/checkin/x", false},
        {"/cards", false},
    };
    for (const auto& [loc, may] : cases) {
        EXPECT_EQ(checkinRoleMayOpen(loc), may) << loc;
    }
}

TEST(FrameRoutes, MatchingAndParameters)
{
    // The literal path has to win over the member detail pattern, which would otherwise take "new"
    // as an id. The empty parameters confirm it.
    const auto form = matchRoute("/members/new");
    // ASSERT ends the test here on failure, because the next lines dereference the optional.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->route->screen, "MemberFormScreen");
    EXPECT_TRUE(form->params.isEmpty());

    const auto detail = matchRoute("/members/5");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->route->screen, "MemberDetailScreen");
    EXPECT_EQ(detail->params.value("id"), "5");
    EXPECT_EQ(detail->route->page, PageKind::detail);
    EXPECT_EQ(detail->route->branch, AppTab::members);

    const auto history = matchRoute("/settings/plans/abc/history");
    ASSERT_TRUE(history);
    // The pattern accepts any text as an id, so "abc" still matches the route; turning it into a
    // number then yields 0 instead of an error.
    EXPECT_EQ(planIdParam(history->params.value("id")), 0);
    EXPECT_EQ(planIdParam("12"), 12);

    const auto login = matchRoute("/login");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->route->narrowFrame);
    // The branch is optional: /login belongs to no tab, while the member detail page above belongs
    // to the members tab.
    EXPECT_FALSE(login->route->branch.has_value());
    EXPECT_EQ(matchRoute("/cards/9")->route->name, "memberCard");
    EXPECT_FALSE(matchRoute("/nowhere"));
    // The whole path must match; a known beginning followed by an extra segment is no match.
    EXPECT_FALSE(matchRoute("/members/5/unknown"));

    EXPECT_TRUE(memberFormFocusesPhone({{"focus", "phone"}}));
    EXPECT_FALSE(memberFormFocusesPhone({{"focus", "name"}}));
    EXPECT_FALSE(memberFormFocusesPhone({}));
    // Adding or removing a route means changing this count. New locations also belong in rows(),
    // since the guard is checked only for what is listed there.
    EXPECT_EQ(routeTable().size(), 42);
}

TEST(FrameRoutes, RefreshCountsEveryInputChange)
{
    // Declared first, so it is destroyed last: the directory is removed only after the container
    // holding the preferences store is gone.
    QTemporaryDir dir;
    // Opening the store is asynchronous, so it is awaited here and the finished object is handed
    // to the container as an override.
    ProviderContainer c({overrideWithObject(sharedPreferencesProvider,
                                            test::await(PreferencesStore::open(dir.filePath("preferences.ini"))))});
    // Created before the changes below so that it sees all of them. It is declared after c and
    // therefore destroyed before it.
    RouterRefresh refresh(c);
    // Each of the next four calls changes a different input once, which makes the expected count
    // 4. Writing a value equal to the current one would not signal, so the values must differ from
    // the initial ones.
    c.read(bootstrapDoneProvider).setState(true);
    c.read(updateStatusProvider).setState(AppUpdateStatus::required);
    c.read(sessionProvider).setData(SessionSnapshot{});
    test::await(c.read(onboardingSeenProvider).set(true));
    EXPECT_EQ(refresh.count(), 4);
    // Reads the inputs from the same container, which shows that the guard sees the new values and
    // not just that a change was counted.
    const GuardInputs in = readGuardInputs(c);
    EXPECT_TRUE(in.bootstrapDone);
    EXPECT_TRUE(in.onboardingSeen);
    EXPECT_EQ(in.update, AppUpdateStatus::required);
    EXPECT_TRUE(in.session.has_value());
}

}  // namespace
}  // namespace korvane::frame
