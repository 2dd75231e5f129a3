/*
 * Paints a dithered radial fade and keeps it as an image between paints. A new colour, reach or
 * size goes through redraw, which drops the image and asks for a paint; paint then builds it again
 * with paintGlow. Several changes before one paint therefore cost one rebuild.
 */
#include "app/frame/views/glow_backdrop.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::frame {

QImage paintGlow(QSize size, QColor inner, QColor outer, qreal reach)
{
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A 4 x 4 Bayer matrix: thresholds spread evenly over one 8-bit step.
    static constexpr std::array<std::array<int, 4>, 4> bayer{
        {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
    // Blending is done on premultiplied values, which the image format stores, so a transparent
    // end adds no tint of its own.
    const auto premultiplied = [](const QColor& c) {
        const double a = c.alphaF();
        return std::array<double, 4>{c.redF() * a * 255, c.greenF() * a * 255, c.blueF() * a * 255, a * 255};
    };
    const std::array<double, 4> from = premultiplied(inner);
    const std::array<double, 4> to = premultiplied(outer);
    const double cx = size.width() / 2.0;
    const double cy = size.height() / 2.0;
    // At least 1, so a reach of 0 does not divide by zero below. A 200 x 100 area with reach 0.9
    // gets a radius of 90.
    const double radius = std::max(1.0, reach * std::min(size.width(), size.height()));
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < size.width(); ++x) {
            const double dx = x + 0.5 - cx;
            const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy) / radius);
            // Thresholds run from 0.03125 to 0.96875. A channel value of 10.25 becomes 11 in the 4
            // of 16 cells whose threshold is 0.75 or more and 10 in the rest, so the block still
            // averages 10.25.
            const double threshold = (bayer[y % 4][x % 4] + 0.5) / 16.0;
            std::array<int, 4> c{};
            for (size_t i = 0; i < 4; ++i) {
                c[i] = std::clamp(int(std::floor(from[i] + (to[i] - from[i]) * t + threshold)), 0, 255);
            }
            // Premultiplied: no channel above the alpha.
            line[x] = qRgba(std::min(c[0], c[3]), std::min(c[1], c[3]), std::min(c[2], c[3]), c[3]);
        }
    }
    return image;
}

GlowBackdrop::GlowBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void GlowBackdrop::setInner(const QColor& c)
{
    if (c == inner_) return;
    inner_ = c;
    emit changed();
    redraw();
}

void GlowBackdrop::setOuter(const QColor& c)
{
    if (c == outer_) return;
    outer_ = c;
    emit changed();
    redraw();
}

void GlowBackdrop::setReach(qreal r)
{
    if (qFuzzyCompare(r, reach_)) return;
    reach_ = r;
    emit changed();
    redraw();
}

void GlowBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move without a new size keeps the image.
    if (newGeometry.size() != oldGeometry.size()) redraw();
}

void GlowBackdrop::redraw()
{
    image_ = QImage();
    update();
}

void GlowBackdrop::paint(QPainter* painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    // A dropped image has size 0 x 0, so this one test covers both a redraw and a new size.
    if (image_.size() != size) image_ = paintGlow(size, inner_, outer_, reach_);
    if (!image_.isNull()) painter->drawImage(QPointF(0, 0), image_);
}

}  // namespace korvane::frame
