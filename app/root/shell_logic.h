#pragma once
// What the shell shows for a role, a branch and a window width.
#include "app/frame/routes.h"
#include "app/frame/session_state.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace korvane::root {

using frame::AppTab;
using frame::UserRole;

// The tabs a role sees, in order; staff when there is no session.
QList<AppTab> visibleTabs(std::optional<UserRole> role);
// The position of the current tab among the visible ones, clamped; a tab that is
// not visible selects the first.
int selectedTabIndex(const QList<AppTab>& visible, AppTab current);
// The check-in role on its check-in tab gets the bare check-in screen.
bool kioskMode(std::optional<UserRole> role, AppTab current);

struct ShellLayout {
    bool wide = false;      // side menu instead of the bottom bar
    bool expanded = false;  // the side menu with labels beside the icons
    bool sideMenu = false;
    bool bottomBar = false;
    int sideMenuWidth = 0;
    bool operator==(const ShellLayout&) const = default;
};
ShellLayout shellLayout(int windowWidth, bool kiosk);

// Back requests that reach the shell: a second one within 2 s leaves the app.
class BackToExit {
public:
    static constexpr qint64 kWindowMs = 2000;
    enum class Outcome { exitApp, showHint };
    Outcome press(qint64 nowMs);

private:
    std::optional<qint64> last_;
};

}  // namespace korvane::root
