/*
 * Turns a role, the current tab and a window width into what the shell draws; only the back-press
 * timer keeps state between calls.
 */
#include "app/root/shell_logic.h"

#include <algorithm>

namespace korvane::root {

QList<AppTab> visibleTabs(std::optional<UserRole> role)
{
    switch (role.value_or(UserRole::staff)) {
    case UserRole::owner:
        return {AppTab::checkin, AppTab::members, AppTab::accounts, AppTab::settings};
    case UserRole::staff:
        return {AppTab::checkin, AppTab::members, AppTab::settings};
    case UserRole::checkin:
        return {AppTab::checkin, AppTab::settings};
    }
    return {};
}

int selectedTabIndex(const QList<AppTab>& visible, AppTab current)
{
    // A hidden tab gives -1 here and falls back to the first, e.g. accounts for staff.
    const qsizetype i = visible.indexOf(current);
    if (i < 0) {
        return 0;
    }
    return static_cast<int>(std::clamp<qsizetype>(i, 0, std::max<qsizetype>(0, visible.size() - 1)));
}

bool kioskMode(std::optional<UserRole> role, AppTab current)
{
    return role.value_or(UserRole::staff) == UserRole::checkin && current == AppTab::checkin;
}

ShellLayout shellLayout(int windowWidth, bool kiosk)
{
    ShellLayout l;
    // Kiosk drops both menus but leaves wide as it is: at 1000 the side menu is 96 wide, or 0 in
    // kiosk.
    l.wide = windowWidth >= 900;
    l.expanded = windowWidth >= 1200;
    l.sideMenu = l.wide && !kiosk;
    l.bottomBar = !l.wide && !kiosk;
    l.sideMenuWidth = l.sideMenu ? (l.expanded ? 232 : 96) : 0;
    return l;
}

BackToExit::Outcome BackToExit::press(qint64 nowMs)
{
    // The limit is strict: presses at 0, 2000 and 3500 ms give hint, hint, exit.
    if (last_ && nowMs - *last_ < kWindowMs) {
        return Outcome::exitApp;
    }
    last_ = nowMs;
    return Outcome::showHint;
}

}  // namespace korvane::root
