#pragma once
// The animated splash mark: the upper shape falls into place with a bounce, then
// the lower shape fades in beneath it in the brand red.
#include <QtQml/qqmlregistration.h>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace korvane::frame {

// SVG path data (M, L, H, V, C, Q, Z, absolute and relative) as a path with the
// even-odd fill rule. Unknown commands end the parse.
QPainterPath parseSvgPath(const QString& data);

const QPainterPath& markUpperShape();
const QPainterPath& markLowerShape();

// Draws one frame of the mark at progress t into a view of `size`.
void paintBrandMark(QPainter& painter, QSizeF size, double t);
// The part of a view of `area` that the mark's artboard takes, in whole pixels and with even
// margins, so that painting only there (paintBrandMark with the box's size) gives the same
// pixels as painting the whole view. Empty when the area is.
QRectF brandMarkBox(QSizeF area);

class BrandMarkPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    explicit BrandMarkPainter(QQuickItem* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double p);
    void paint(QPainter* painter) override;
    Q_INVOKABLE QRectF boxIn(double width, double height) const { return brandMarkBox({width, height}); }

Q_SIGNALS:
    void progressChanged();

private:
    double progress_ = 0;
};

}  // namespace korvane::frame
