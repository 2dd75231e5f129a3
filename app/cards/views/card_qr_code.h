#pragma once
// The member's QR code on the QR sheet, for the reader at the door to scan from the
// screen: graphite modules on snow-white, a quiet zone of four modules on every side.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace korvane::cards {

class CardQrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    // Modules per side of the code (0 without a value).
    Q_PROPERTY(int modules READ modules NOTIFY valueChanged)
    // The sheet's paper and ink: the card palette's snow-white and graphite.
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
public:
    explicit CardQrCode(QQuickItem* parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString& value);
    int modules() const { return n_; }
    static QColor paper();
    static QColor ink();
    // The quiet zone's width on each side at this side length.
    double quietZone(double side) const;
    // Side ÷ (n + 8) at this side length: one module.
    double moduleSize(double side) const;

    // The QR side for the space the sheet has: 0.86 of the shorter side within 160 … 520.
    Q_INVOKABLE static double sideFor(double width, double height);

    void paint(QPainter* painter) override;

signals:
    void valueChanged();

private:
    QString value_;
    QByteArray dark_;  // n × n, 1 for a dark module
    int n_ = 0;
};

}  // namespace korvane::cards
