// Tabs by role, kiosk mode, the layout breakpoints and back-to-exit.
#include "app/root/shell_logic.h"

#include <gtest/gtest.h>

using namespace korvane::root;

namespace {

TEST(ShellTest, TabsByRole)
{
    using enum AppTab;
    // Staff do not get the accounts tab, and the check-in role keeps two tabs. Without a known
    // role the tabs are those of staff.
    EXPECT_EQ(visibleTabs(UserRole::owner), (QList<AppTab>{checkin, members, accounts, settings}));
    EXPECT_EQ(visibleTabs(UserRole::staff), (QList<AppTab>{checkin, members, settings}));
    EXPECT_EQ(visibleTabs(UserRole::checkin), (QList<AppTab>{checkin, settings}));
    EXPECT_EQ(visibleTabs(std::nullopt), (QList<AppTab>{checkin, members, settings}));
}

TEST(ShellTest, SelectedIndexAmongVisibleTabs)
{
    // The index counts visible tabs, not enum values: with accounts hidden, settings moves up to
    // 2.
    const auto staff = visibleTabs(UserRole::staff);
    EXPECT_EQ(selectedTabIndex(staff, AppTab::settings), 2);
    EXPECT_EQ(selectedTabIndex(staff, AppTab::accounts), 0);  // not visible: the first
}

TEST(ShellTest, KioskOnlyForTheCheckinRoleOnItsCheckinTab)
{
    EXPECT_TRUE(kioskMode(UserRole::checkin, AppTab::checkin));
    EXPECT_FALSE(kioskMode(UserRole::checkin, AppTab::settings));
    EXPECT_FALSE(kioskMode(UserRole::owner, AppTab::checkin));
    // Whatever the width, kiosk has no navigation.
    EXPECT_EQ(shellLayout(1600, true), (ShellLayout{true, true, false, false, 0}));
    // The first two fields still follow the width in kiosk mode, while the navigation fields stay
    // false, false and 0.
    EXPECT_EQ(shellLayout(600, true), (ShellLayout{false, false, false, false, 0}));
}

TEST(ShellTest, Breakpoints)
{
    struct Case {
        int width;
        bool sideMenu;
        bool bottomBar;
        int menuWidth;
    };
    // The widths stand on both sides of each limit: 900 swaps the bottom bar for a side menu of
    // 96, and 1200 widens that menu to 232.
    const Case cases[] = {
        {899, false, true, 0}, {900, true, false, 96}, {1199, true, false, 96}, {1200, true, false, 232}};
    for (const Case& c : cases) {
        const ShellLayout l = shellLayout(c.width, false);
        EXPECT_EQ(l.sideMenu, c.sideMenu) << c.width;
        EXPECT_EQ(l.bottomBar, c.bottomBar) << c.width;
        EXPECT_EQ(l.sideMenuWidth, c.menuWidth) << c.width;
    }
}

TEST(ShellTest, SecondBackWithinTwoSecondsLeaves)
{
    BackToExit a;
    EXPECT_EQ(a.press(10'000), BackToExit::Outcome::showHint);
    EXPECT_EQ(a.press(11'500), BackToExit::Outcome::exitApp);

    // The late press, 2500 ms after the first, shows the hint again and starts a new window. The
    // third is 500 ms after that one, so it exits although 3000 ms have passed since the first.
    BackToExit b;
    EXPECT_EQ(b.press(10'000), BackToExit::Outcome::showHint);
    EXPECT_EQ(b.press(12'500), BackToExit::Outcome::showHint);
    EXPECT_EQ(b.press(13'000), BackToExit::Outcome::exitApp);
}

}  // namespace
