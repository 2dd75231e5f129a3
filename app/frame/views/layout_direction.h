#pragma once
// The window's layout direction. Popups, sheets and the overlay they live in are
// children of the window's content item, not of the app's root item, so mirroring
// set on the root does not reach them; the window itself must carry it.
class QQmlEngine;
class QQuickWindow;

namespace korvane::frame {

// Mirrors the whole window (content, overlay, popups) while the theme is Arabic,
// following later language changes.
void followThemeDirection(QQuickWindow& window, QQmlEngine& engine);

}  // namespace korvane::frame
