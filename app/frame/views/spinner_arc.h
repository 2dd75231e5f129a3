#pragma once
// The spinner's three-quarter ring, painted once per colour and size; the spinner turns
// it as a whole. Qt Quick's Shape item crashed while syncing a turning ring's path.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace korvane::frame {

class SpinnerArc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
public:
    explicit SpinnerArc(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal w);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QColor color_ = Qt::white;
    qreal lineWidth_ = 2;
};

}  // namespace korvane::frame
