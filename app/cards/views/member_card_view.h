#pragma once
// A member card on screen: painted by the same painter as the shared PNG, at the item's
// width, its height following the template's canvas for the format.
#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

// moc cannot parse the coroutine headers the template header pulls in.
#ifndef Q_MOC_RUN
#include "app/cards/core/card_painter.h"
#include "app/cards/views/card_face.h"
#endif

namespace korvane::cards {

class MemberCardView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel WRITE setAccessibleLabel NOTIFY accessibleLabelChanged)
    // A CardFace; anything else draws nothing new.
    Q_PROPERTY(QVariant face READ face WRITE setFace NOTIFY faceChanged)
    // "story" or "square"; a format the template lacks shows the story card.
    Q_PROPERTY(QString format READ formatName WRITE setFormatName NOTIFY faceChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY faceChanged)
    // Corners cut round at this radius, in the item's pixels.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY faceChanged)
public:
    explicit MemberCardView(QQuickItem* parent = nullptr);

    void setCard(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                 std::optional<QImage> logo = std::nullopt, CardImages images = {});
    const CardPainter& cardPainter() const { return painter_; }
    // Width ÷ height of the card's canvas.
    double aspectRatio() const;

    QString accessibleLabel() const { return label_; }
    void setAccessibleLabel(const QString& label);

    QVariant face() const { return face_; }
    void setFace(const QVariant& face);
    QString formatName() const { return cardFormatName(format_); }
    void setFormatName(const QString& name);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void accessibleLabelChanged();
    void faceChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void followWidth();
    void showFace();

    CardPainter painter_;
    QString label_;
    QVariant face_;
    CardFormat format_ = CardFormat::story;
    double cornerRadius_ = 0;
};

}  // namespace korvane::cards
