/*
 * Shows a member card as a Qt Quick item by handing its drawing to a CardPainter, which holds the
 * ticket template with empty bindings until setCard replaces it. The width comes from outside, and
 * the implicit height follows from it and the canvas ratio.
 */
#include "app/cards/core/member_card_view.h"

#include <QPainter>

namespace korvane::cards {

MemberCardView::MemberCardView(QQuickItem* parent)
    : QQuickPaintedItem(parent), painter_(ticketCardTemplate(), CardBindings{}, CardFormat::story)
{
    setAntialiasing(true);
}

void MemberCardView::setCard(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                             std::optional<QImage> logo, CardImages images)
{
    painter_ = CardPainter(std::move(cardTemplate), std::move(bindings), format, std::move(logo), std::move(images));
    // Must follow the assignment, because the ratio is read from the new painter.
    followWidth();
    update();
}

double MemberCardView::aspectRatio() const
{
    const QSizeF canvas = painter_.cardTemplate().canvasSize(painter_.format());
    return canvas.width() / canvas.height();
}

void MemberCardView::setAccessibleLabel(const QString& label)
{
    if (label_ == label) return;
    label_ = label;
    emit accessibleLabelChanged();
}

void MemberCardView::paint(QPainter* painter)
{
    painter_.paintLayers(*painter, QSizeF(width(), width() / aspectRatio()));
}

void MemberCardView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Reacting to width alone keeps a height change caused by followWidth from triggering it
    // again.
    if (newGeometry.width() != oldGeometry.width()) {
        followWidth();
    }
}

void MemberCardView::followWidth()
{
    // A width of 540 on a 1080 by 1920 canvas gives 540 / 0.5625 = 960.
    setImplicitHeight(width() / aspectRatio());
}

}  // namespace korvane::cards
