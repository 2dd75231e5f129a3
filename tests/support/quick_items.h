#pragma once
// Items of a screen under test, found through the visual tree: what loaders,
// repeaters and popups make are not QObject children of the root.
#include <QQuickItem>
#include <QString>

namespace korvane::test {

inline QQuickItem* findItemNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* hit = findItemNamed(child, name)) return hit;
    }
    return nullptr;
}

}  // namespace korvane::test
