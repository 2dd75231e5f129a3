#pragma once
// Whether a window laid out right to left mirrors the same window laid out left to
// right, item by item.
#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace korvane::test {

// One visible item of a window: where it sits across the window, and what names it.
struct ItemExtent {
    QString path;  // child indices among visible children from the window's content item
    QString type;
    QString objectName;
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    int parent = -1;  // the nearest enclosing item in the same list, -1 for none
};

// The visible items under `root` (a window's content item, so popups and sheets in
// its overlay are walked too), without those that keep their direction.
QList<ItemExtent> visibleExtents(QQuickItem* root);

// One line per item that does not mirror, for items found in both lists (matched by
// path). An item mirrors when its start edge, its end edge or its centre lands within
// a pixel of the mirror image of its English place in a window `width` wide. Texts are
// wider or narrower in Arabic, and so are the boxes around them and the places of what
// follows them in a row; so an item also mirrors when it does so inside an enclosing
// item that mirrors, or when it keeps, mirrored, its gap to a neighbour on the same
// line that mirrors.
QStringList mirrorFailures(const QString& screen, const QList<ItemExtent>& english, const QList<ItemExtent>& arabic,
                           double width);

}  // namespace korvane::test
