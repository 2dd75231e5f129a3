#pragma once
// A member card on screen: painted by the same painter as the shared PNG, at the item's
// width, its height following the template's canvas for the format.
#include <QQuickPaintedItem>

// moc cannot parse the coroutine headers the template header pulls in.
#ifndef Q_MOC_RUN
#include "app/cards/core/card_painter.h"
#endif

namespace korvane::cards {

class MemberCardView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel WRITE setAccessibleLabel NOTIFY accessibleLabelChanged)
public:
    explicit MemberCardView(QQuickItem* parent = nullptr);

    void setCard(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                 std::optional<QImage> logo = std::nullopt, CardImages images = {});
    const CardPainter& cardPainter() const { return painter_; }
    // Width ÷ height of the card's canvas.
    double aspectRatio() const;

    QString accessibleLabel() const { return label_; }
    void setAccessibleLabel(const QString& label);

    void paint(QPainter* painter) override;

signals:
    void accessibleLabelChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void followWidth();

    CardPainter painter_;
    QString label_;
};

}  // namespace korvane::cards
