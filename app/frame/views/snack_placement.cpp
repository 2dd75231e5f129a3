#include "app/frame/views/snack_placement.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace korvane::frame {

namespace {

// A bar keeps this far from what it must not cover.
constexpr qreal kGap = 8;

QList<SnackBarAttached*>& marks()
{
    static QList<SnackBarAttached*> all;
    return all;
}

}  // namespace

qreal snackBottomOffset(const QSizeF& host, qreal barX, qreal barWidth, qreal barHeight,
                        const QList<QRectF>& keepClear, qreal margin)
{
    const qreal highest = margin + barHeight;  // the lowest bottom edge allowed to the bar's top margin
    qreal bottom = host.height() - margin;
    // Each round rises above at least one more rectangle, so as many rounds as rectangles.
    for (qsizetype round = 0; round < keepClear.size(); ++round) {
        const QRectF bar(barX, bottom - barHeight, barWidth, barHeight + kGap);
        bool met = false;
        for (const QRectF& r : keepClear) {
            if (!r.isEmpty() && r.intersects(bar)) {
                bottom = std::min(bottom, r.top() - kGap);
                met = true;
            }
        }
        if (!met || bottom < highest) break;
    }
    return host.height() - std::max(bottom, std::min(highest, host.height() - margin));
}

SnackBarAttached::SnackBarAttached(QObject* parent) : QObject(parent)
{
    marks().append(this);
}

SnackBarAttached::~SnackBarAttached()
{
    marks().removeOne(this);
}

void SnackBarAttached::setKeepClear(bool on)
{
    if (keepClear_ == on) return;
    keepClear_ = on;
    emit keepClearChanged();
}

QList<QQuickItem*> SnackBarAttached::keptClearIn(const QObject* window)
{
    QList<QQuickItem*> out;
    for (SnackBarAttached* mark : marks()) {
        auto* item = qobject_cast<QQuickItem*>(mark->parent());
        if (mark->keepClear_ && item && item->isVisible() && item->opacity() > 0 && item->window() == window) {
            out << item;
        }
    }
    return out;
}

qreal SnackBar::bottomOffset(QQuickItem* host, qreal barX, qreal barWidth, qreal barHeight, qreal margin) const
{
    if (!host) return margin;
    QList<QRectF> rects;
    for (QQuickItem* item : SnackBarAttached::keptClearIn(host->window())) {
        // Only the part shown: a button scrolled out of its list covers nothing.
        QRectF shown = item->mapRectToItem(host, QRectF(0, 0, item->width(), item->height()));
        for (QQuickItem* above = item->parentItem(); above && !shown.isEmpty(); above = above->parentItem()) {
            if (above->clip()) shown &= above->mapRectToItem(host, QRectF(0, 0, above->width(), above->height()));
        }
        rects << shown;
    }
    return snackBottomOffset(host->size(), barX, barWidth, barHeight, rects, margin);
}

}  // namespace korvane::frame
