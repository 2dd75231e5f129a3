#include "app/frame/views/spinner_arc.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace korvane::frame {

SpinnerArc::SpinnerArc(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpinnerArc::setColor(const QColor& c)
{
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

void SpinnerArc::setLineWidth(qreal w)
{
    if (qFuzzyCompare(w, lineWidth_)) return;
    lineWidth_ = w;
    emit changed();
    update();
}

void SpinnerArc::paint(QPainter* painter)
{
    // The stroke's middle runs one line width in from the edge, so the round caps stay inside.
    const qreal inset = lineWidth_;
    const QRectF ring = boundingRect().adjusted(inset, inset, -inset, -inset);
    if (ring.width() <= 0 || ring.height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // From three o'clock, 270 degrees clockwise (Qt counts sixteenths, counter-clockwise).
    painter->drawArc(ring, 0, -270 * 16);
}

}  // namespace korvane::frame
