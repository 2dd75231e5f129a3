/*
 * Turns a text into a QR matrix when the value is set and paints the stored matrix on demand. All
 * measures derive from the side length and the module count, so the code scales with the item.
 */
#include "app/cards/views/card_qr_code.h"

#include "app/cards/core/card_painter.h"
#include "app/cards/views/member_card_state.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane::cards {

CardQrCode::CardQrCode(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Module edges stay sharp for the reader.
    setAntialiasing(false);
}

void CardQrCode::setValue(const QString& value)
{
    if (value == value_) return;
    value_ = value;
    dark_.clear();
    // Cleared first, so a value that yields no matrix leaves blank paper and not the former code.
    n_ = 0;
    if (const std::optional<CardQrMatrix> m = cardQrMatrix(value)) {
        n_ = m->n;
        dark_ = m->dark;
    }
    update();
    emit valueChanged();
}

double CardQrCode::moduleSize(double side) const
{
    // The 8 is the quiet zone, four modules at each end. With n = 25 and a side of 330, a module
    // is 330 / 33 = 10 and the quiet zone 40.
    return n_ > 0 ? side / (n_ + 8) : 0;
}

double CardQrCode::quietZone(double side) const
{
    return 4 * moduleSize(side);
}

QColor CardQrCode::paper()
{
    return resolveCardColor(QStringLiteral("snow-white"), Qt::white);
}

QColor CardQrCode::ink()
{
    return resolveCardColor(QStringLiteral("graphite"), Qt::black);
}

double CardQrCode::sideFor(double width, double height)
{
    return memberCardQrSide(width, height);
}

void CardQrCode::paint(QPainter* painter)
{
    const double side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, side, side), paper());
    if (n_ == 0) return;
    const double u = moduleSize(side);
    const double origin = quietZone(side);
    QPainterPath modules;
    // The rectangles overlap; the odd-even rule would leave holes where they do.
    modules.setFillRule(Qt::WindingFill);
    for (int i = 0; i < n_; ++i) {
        for (int j = 0; j < n_; ++j) {
            // Row i sets the y position and column j the x. The extra 0.5 closes hairline gaps
            // between neighbouring modules.
            if (dark_.at(i * n_ + j)) modules.addRect(QRectF(origin + j * u, origin + i * u, u + 0.5, u + 0.5));
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillPath(modules, ink());
}

}  // namespace korvane::cards
