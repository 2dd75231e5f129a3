#pragma once
// The view each route's screen is made from. A subsystem that builds a screen
// replaces its placeholder here.
#include <QString>
#include <QUrl>

namespace korvane::root {

// The QML file of a screen (the route table's screen name without its variant);
// the placeholder (title and route) for screens not built yet.
QUrl screenUrl(const QString& screen);

}  // namespace korvane::root
