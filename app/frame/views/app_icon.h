#pragma once
// The app's icons: Material Symbols (outlined, weight 400) read as SVG from
// <assets>/assets/icons, fetched at set-up. One table maps the app's icon names to
// symbol files; each icon is drawn in one colour at the screen's pixel density.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>

namespace korvane::frame {

// The painting item. QML uses it through AppIcon.qml, which feeds it the layout
// direction in scope; the type name AppIcon belongs to that wrapper.
class AppIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppIconPainter)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)
    // Always draws the icon flipped, directional or not.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
    // The item's layout is mirrored (right to left): directional icons flip.
    Q_PROPERTY(bool layoutMirrored READ layoutMirrored WRITE setLayoutMirrored NOTIFY changed)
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
    bool layoutMirrored() const { return layoutMirrored_; }
    void setLayoutMirrored(bool m);
    void paint(QPainter* painter) override;

    // Every icon name of the app, in table order.
    static QStringList names();
    static bool known(const QString& name);
    // Arrows and other icons that point along the reading direction.
    static bool directional(const QString& name);
    // The icon's file relative to the assets root ("assets/icons/….svg"): the filled
    // variant when asked for and there is one; empty for an unknown name.
    static QString file(const QString& name, bool filled);

    // The icon drawn in `color` into an image of `pixels` (transparent around the
    // glyph), flipped horizontally when `flip`. Null when the name is unknown or its
    // file under `assetsRoot` is missing or not SVG.
    static QImage render(const QString& assetsRoot, const QString& name, QSize pixels, const QColor& color, bool filled,
                         bool flip);

Q_SIGNALS:
    void changed();

private:
    QString name_;
    QColor color_ = Qt::black;
    bool filled_ = false;
    bool mirrored_ = false;
    bool layoutMirrored_ = false;
};

}  // namespace korvane::frame
