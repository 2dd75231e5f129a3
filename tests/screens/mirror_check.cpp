#include "tests/screens/mirror_check.h"

#include "app/root/screens/scene_renderer.h"

#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane::test {

namespace {

// Items that keep their direction in both layouts (a logo, a phone number, a code, a
// picture), with everything inside them, are left out of the comparison. There is one
// way to mark such an item in QML:
//
//     property bool keepsDirection: true
//
// An item whose mirroring is switched off inside a mirrored layout
// (`LayoutMirroring.enabled: false`, as PhoneField does for its field) counts as marked
// the same way. Qt keeps that setting in an object of the attached type parented to
// the item; its "enabled" tells the item's own mirroring.
bool marked(const QQuickItem* item)
{
    const QVariant keeps = item->property("keepsDirection");
    return keeps.isValid() && keeps.toBool();
}

// The item's LayoutMirroring setting, when QML gave it one.
std::optional<bool> mirroringSetting(const QQuickItem* item)
{
    for (const QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickLayoutMirroringAttached") == 0) {
            return child->property("enabled").toBool();
        }
    }
    return std::nullopt;
}

// The model index of a view's or repeater's delegate: views make their delegates in
// the order they need them, which is not the same in both layouts. A delegate is made
// in a context of its own, below the one of the item that holds it, whose object
// carries the index.
std::optional<int> delegateIndex(const QQuickItem* child, const QQuickItem* parent)
{
    const QQmlContext* holder = nullptr;
    for (const QQuickItem* above = parent; above && !holder; above = above->parentItem()) holder = qmlContext(above);
    for (const QQmlContext* c = qmlContext(child); c && c != holder; c = c->parentContext()) {
        const QObject* owner = c->contextObject();
        const QVariant index = owner ? owner->property("index") : QVariant();
        bool ok = false;
        const int i = index.toInt(&ok);
        if (index.isValid() && ok) return i;
    }
    return std::nullopt;
}

QString shownText(const QQuickItem* item)
{
    for (const char* name : {"text", "label"}) {
        const QVariant v = item->property(name);
        if (v.metaType().id() == QMetaType::QString && !v.toString().isEmpty()) {
            QString text = v.toString().simplified();
            if (text.size() > 40) text = text.left(39) + QChar(0x2026);
            return text;
        }
    }
    return {};
}

void collect(QQuickItem* item, const QString& path, bool mirroredAbove, int parent, QList<ItemExtent>& out)
{
    if (marked(item)) return;
    const std::optional<bool> mirroring = mirroringSetting(item);
    if (mirroring == false && mirroredAbove) return;
    const bool mirrored = mirroring.value_or(mirroredAbove);

    // Nothing to compare on an empty box, one the window does not show or one that
    // draws nothing and holds nothing (a spacer); what a box holds may still be on screen.
    const bool draws = item->flags().testFlag(QQuickItem::ItemHasContents);
    const bool holds = std::any_of(item->childItems().cbegin(), item->childItems().cend(),
                                   [](const QQuickItem* c) { return c->isVisible() && c->opacity() > 0; });
    // A plane wider than the window is what a view scrolls (pages side by side): its
    // place follows the scrolling, not the layout; what it holds is compared.
    const bool scrollPlane = item->window() && item->width() > item->window()->width() + 1;
    if ((draws || holds) && !scrollPlane && item->width() > 0 && item->height() > 0
        && !root::screens::shownRect(item).isEmpty()) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        out.append({path, root::screens::qmlTypeName(item), item->objectName(), shownText(item), box.left(),
                    box.right(), box.top(), box.bottom(), parent});
        parent = int(out.size()) - 1;
    }
    int index = 0;
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0) continue;
        const std::optional<int> row = delegateIndex(child, item);
        QString step = row ? QStringLiteral("#%1").arg(*row) : QString::number(index++);
        if (!child->objectName().isEmpty()) step += QLatin1Char(':') + child->objectName();
        collect(child, path.isEmpty() ? step : path + QLatin1Char('/') + step, mirrored, parent, out);
    }
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1.0;
}

struct Span {
    double left;
    double right;
    double centre() const { return (left + right) / 2; }
};

// Whether `ar` stands inside `arRef` where the mirror image of `en` inside `enRef`
// would: by its start edge, its end edge or its centre.
bool mirrorsWithin(Span en, Span ar, Span enRef, Span arRef)
{
    return near(en.left - enRef.left, arRef.right - ar.right) || near(enRef.right - en.right, ar.left - arRef.left)
           || near(en.centre() - enRef.centre(), arRef.centre() - ar.centre());
}

bool sameLine(const ItemExtent& a, const ItemExtent& b)
{
    return a.top < b.bottom && b.top < a.bottom;
}

Span spanOf(const ItemExtent& e)
{
    return {e.left, e.right};
}

QString describe(const ItemExtent& en, const ItemExtent& ar)
{
    QString s = en.type;
    if (!en.objectName.isEmpty()) s += QStringLiteral(" \"%1\"").arg(en.objectName);
    if (!en.text.isEmpty() || !ar.text.isEmpty()) s += QStringLiteral(" text \"%1\" / \"%2\"").arg(en.text, ar.text);
    return s;
}

}  // namespace

QList<ItemExtent> visibleExtents(QQuickItem* root)
{
    QList<ItemExtent> out;
    if (root) collect(root, QString(), false, -1, out);
    return out;
}

QStringList mirrorFailures(const QString& screen, const QList<ItemExtent>& english, const QList<ItemExtent>& arabic,
                           double width)
{
    // The items of both windows, paired by path, each with its nearest enclosing pair.
    struct Pair {
        const ItemExtent* en;
        const ItemExtent* ar;
        int parent;
        bool mirrors = false;
    };
    QHash<QString, const ItemExtent*> englishByPath;
    for (const ItemExtent& e : english) englishByPath.insert(e.path, &e);
    QList<Pair> pairs;
    QList<int> pairOfArabic(arabic.size(), -1);
    for (int i = 0; i < arabic.size(); ++i) {
        const ItemExtent* en = englishByPath.value(arabic[i].path);
        if (!en) continue;
        int parent = arabic[i].parent;
        while (parent >= 0 && pairOfArabic[parent] < 0) parent = arabic[parent].parent;
        pairOfArabic[i] = int(pairs.size());
        pairs.append({en, &arabic[i], parent >= 0 ? pairOfArabic[parent] : -1});
    }
    QHash<int, QList<int>> children;
    for (int i = 0; i < pairs.size(); ++i) children[pairs[i].parent].append(i);

    const Span window{0, width};
    for (Pair& p : pairs) p.mirrors = mirrorsWithin(spanOf(*p.en), spanOf(*p.ar), window, window);
    // Mirroring inside a mirrored item, or beside a mirrored neighbour, spreads until
    // nothing more changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            if (p.mirrors) continue;
            if (p.parent >= 0 && pairs[p.parent].mirrors
                && mirrorsWithin(spanOf(*p.en), spanOf(*p.ar), spanOf(*pairs[p.parent].en),
                                 spanOf(*pairs[p.parent].ar))) {
                p.mirrors = changed = true;
                continue;
            }
            // The closest neighbour before and after it on its line, in English.
            const Pair* before = nullptr;
            const Pair* after = nullptr;
            for (const int j : children.value(p.parent)) {
                const Pair& q = pairs[j];
                if (j == i || !sameLine(*q.en, *p.en) || !sameLine(*q.ar, *p.ar)) continue;
                if (q.en->right <= p.en->left + 1 && (!before || q.en->right > before->en->right)) before = &q;
                if (q.en->left >= p.en->right - 1 && (!after || q.en->left < after->en->left)) after = &q;
            }
            const bool besideBefore =
                before && before->mirrors && near(p.en->left - before->en->right, before->ar->left - p.ar->right);
            const bool besideAfter =
                after && after->mirrors && near(after->en->left - p.en->right, p.ar->left - after->ar->right);
            if (besideBefore || besideAfter) p.mirrors = changed = true;
        }
    }

    QStringList failures;
    for (const Pair& p : pairs) {
        if (p.mirrors) continue;
        failures << QStringLiteral("%1: %2: en [%3, %4], ar [%5, %6], mirror of en [%7, %8] (at %9)")
                        .arg(screen, describe(*p.en, *p.ar))
                        .arg(p.en->left)
                        .arg(p.en->right)
                        .arg(p.ar->left)
                        .arg(p.ar->right)
                        .arg(width - p.en->right)
                        .arg(width - p.en->left)
                        .arg(p.ar->path);
    }
    return failures;
}

}  // namespace korvane::test
