#pragma once
// Where the main window opens: the asked size at the asked place, cut down and moved
// so that it lies within the work area of the screen it opens on (a 1024 x 768 desk
// would otherwise get a window larger than its screen). Both hosts use it, in their own
// units, so it knows no toolkit.
#include <algorithm>

namespace korvane::host {

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// `wanted` placed inside `workArea`: no wider or taller than it, and moved back inside
// when an edge would stand outside it. An empty work area (no screen known) leaves
// the box as it is.
inline WindowBox fitWindowToWorkArea(WindowBox wanted, WindowBox workArea)
{
    if (workArea.width <= 0 || workArea.height <= 0) return wanted;
    WindowBox box;
    box.width = std::min(wanted.width, workArea.width);
    box.height = std::min(wanted.height, workArea.height);
    box.x = std::clamp(wanted.x, workArea.x, workArea.x + workArea.width - box.width);
    box.y = std::clamp(wanted.y, workArea.y, workArea.y + workArea.height - box.height);
    return box;
}

}  // namespace korvane::host
