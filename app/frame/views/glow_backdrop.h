#pragma once
// A colour glowing from the centre of an area out to the area's own colour. Drawn with
// an ordered dither: a faint colour spread over a large area in 8-bit steps would
// otherwise show rings.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace korvane::frame {

// `size` filled with `inner` at its centre fading to `outer` at `reach` times its shorter
// side, and `outer` beyond.
QImage paintGlow(QSize size, QColor inner, QColor outer, qreal reach);

class GlowBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor inner READ inner WRITE setInner NOTIFY changed)
    Q_PROPERTY(QColor outer READ outer WRITE setOuter NOTIFY changed)
    Q_PROPERTY(qreal reach READ reach WRITE setReach NOTIFY changed)
public:
    explicit GlowBackdrop(QQuickItem* parent = nullptr);
    QColor inner() const { return inner_; }
    void setInner(const QColor& c);
    QColor outer() const { return outer_; }
    void setOuter(const QColor& c);
    qreal reach() const { return reach_; }
    void setReach(qreal r);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void redraw();

    QColor inner_, outer_;
    qreal reach_ = 0.9;
    QImage image_;
};

}  // namespace korvane::frame
