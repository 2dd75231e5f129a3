/*
 * Paints a member card as a Qt Quick item and derives the item's height from its width. A face or
 * a format set from QML goes through showFace() to setCard(), which replaces the painter, refits
 * the height and asks for a repaint. The face is kept, so a later change of format can draw it
 * again.
 */
#include "app/cards/views/member_card_view.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane::cards {

// Starts with a built-in template and empty bindings, so aspectRatio() and paint() have a canvas
// before the first face arrives.
MemberCardView::MemberCardView(QQuickItem* parent)
    : QQuickPaintedItem(parent), painter_(ticketCardTemplate(), CardBindings{}, CardFormat::story)
{
    setAntialiasing(true);
}

void MemberCardView::setCard(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                             std::optional<QImage> logo, CardImages images)
{
    painter_ = CardPainter(std::move(cardTemplate), std::move(bindings), format, std::move(logo), std::move(images));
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

void MemberCardView::setFace(const QVariant& face)
{
    face_ = face;
    showFace();
}

void MemberCardView::setFormatName(const QString& name)
{
    const CardFormat format = name == QLatin1String("square") ? CardFormat::square : CardFormat::story;
    if (format == format_) return;
    format_ = format;
    // Draws the stored face again in the new format.
    showFace();
}

void MemberCardView::setCornerRadius(double radius)
{
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
    emit faceChanged();
}

void MemberCardView::showFace()
{
    if (face_.canConvert<CardFace>()) {
        const CardFace f = face_.value<CardFace>();
        // format_ keeps the wish even when the template lacks it; only the format handed to the
        // painter falls back.
        const CardFormat format = f.cardTemplate.offers(format_) ? format_ : CardFormat::story;
        setCard(f.cardTemplate, f.bindings, format, f.logo, f.images);
    }
    emit faceChanged();
}

void MemberCardView::paint(QPainter* painter)
{
    // The height comes from the canvas, not from the item, so a stretched item does not distort
    // the card.
    const QSizeF size(width(), width() / aspectRatio());
    if (cornerRadius_ > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius_, cornerRadius_);
        painter->setClipPath(corners, Qt::IntersectClip);
    }
    painter_.paintLayers(*painter, size);
}

void MemberCardView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Setting the implicit height can change the geometry again, with the same width; this test
    // ends that round.
    if (newGeometry.width() != oldGeometry.width()) {
        followWidth();
    }
}

void MemberCardView::followWidth()
{
    // On a 9:16 canvas a width of 360 gives a height of 640.
    setImplicitHeight(width() / aspectRatio());
}

}  // namespace korvane::cards
