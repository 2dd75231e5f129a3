#pragma once
// Small line icons drawn from path data on a 24 x 24 grid: outlined (stroked) or
// filled, in any colour.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace korvane::frame {

class AppIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
public:
    explicit AppIcon(QQuickItem* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& n);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    bool filled() const { return filled_; }
    void setFilled(bool f);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool m);
    void paint(QPainter* painter) override;

    static bool known(const QString& name);

Q_SIGNALS:
    void changed();

private:
    QString name_;
    QColor color_ = Qt::black;
    bool filled_ = false;
    bool mirrored_ = false;
};

}  // namespace korvane::frame
