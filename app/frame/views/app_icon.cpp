#include "app/frame/views/app_icon.h"

#include "app/frame/views/brand_mark.h"

#include <QHash>
#include <QPainter>

namespace korvane::frame {

namespace {

const QHash<QString, QString>& iconPaths()
{
    static const QHash<QString, QString> paths{
        {QStringLiteral("qr"),
         QStringLiteral("M3 3H10V10H3Z M14 3H21V10H14Z M3 14H10V21H3Z M14 14H17V17H14Z M18 18H21V21H18Z M18 14H21V16H18Z "
                        "M14 19H16V21H14Z")},
        {QStringLiteral("people"),
         QStringLiteral("M9 4C11.2 4 12.5 5.6 12.5 7.5C12.5 9.4 11.2 11 9 11C6.8 11 5.5 9.4 5.5 7.5C5.5 5.6 6.8 4 9 4Z "
                        "M2.5 20C2.5 15.8 5.3 13.5 9 13.5C12.7 13.5 15.5 15.8 15.5 20Z "
                        "M16.5 5C18.2 5.3 19.2 6.6 19.2 8.2C19.2 9.8 18.2 11 16.5 11.3 "
                        "M17.5 13.8C20 14.3 21.5 16.4 21.5 20")},
        {QStringLiteral("wallet"),
         QStringLiteral("M3 6.5C3 5.4 3.9 4.5 5 4.5H18V8H5C3.9 8 3 7.1 3 6.5Z M3 6.5V18C3 19.1 3.9 20 5 20H21V8H5 "
                        "M16 12.5H21V15.5H16Z")},
        {QStringLiteral("settings"),
         QStringLiteral("M10.3 2H13.7L14.3 4.8L16.6 5.9L19.1 4.4L21.5 6.8L20 9.3L21.1 11.6L23.9 12.2V12.8L21.1 13.4"
                        "L20 15.7L21.5 18.2L19.1 20.6L16.6 19.1L14.3 20.2L13.7 23H10.3L9.7 20.2L7.4 19.1L4.9 20.6L2.5 18.2"
                        "L4 15.7L2.9 13.4L0.1 12.8V12.2L2.9 11.6L4 9.3L2.5 6.8L4.9 4.4L7.4 5.9L9.7 4.8Z "
                        "M12 8.5C13.9 8.5 15.5 10.1 15.5 12C15.5 13.9 13.9 15.5 12 15.5C10.1 15.5 8.5 13.9 8.5 12C8.5 10.1 "
                        "10.1 8.5 12 8.5Z")},
        {QStringLiteral("chevron"), QStringLiteral("M9 5L16 12L9 19")},
        {QStringLiteral("back"), QStringLiteral("M20 12H5 M11 5L4 12L11 19")},
        {QStringLiteral("close"), QStringLiteral("M5 5L19 19 M19 5L5 19")},
        {QStringLiteral("check"), QStringLiteral("M4 12.5L9.5 18L20 6")},
        {QStringLiteral("plus"), QStringLiteral("M12 4V20 M4 12H20")},
        {QStringLiteral("search"), QStringLiteral("M10.5 3.5C14.4 3.5 17.5 6.6 17.5 10.5C17.5 14.4 14.4 17.5 10.5 17.5"
                                                  "C6.6 17.5 3.5 14.4 3.5 10.5C3.5 6.6 6.6 3.5 10.5 3.5Z M15.5 15.5L21 21")},
        {QStringLiteral("phone"), QStringLiteral("M5 3H9L11 8L8.5 9.5C9.6 11.8 12.2 14.4 14.5 15.5L16 13L21 15V19"
                                                 "C21 20.1 20.1 21 19 21C10.2 21 3 13.8 3 5C3 3.9 3.9 3 5 3Z")},
        {QStringLiteral("info"), QStringLiteral("M12 2.5C17.2 2.5 21.5 6.8 21.5 12C21.5 17.2 17.2 21.5 12 21.5"
                                                "C6.8 21.5 2.5 17.2 2.5 12C2.5 6.8 6.8 2.5 12 2.5Z M12 10.5V17 M12 7V8")},
        {QStringLiteral("person"), QStringLiteral("M12 3.5C14.5 3.5 16 5.3 16 7.5C16 9.7 14.5 11.5 12 11.5"
                                                  "C9.5 11.5 8 9.7 8 7.5C8 5.3 9.5 3.5 12 3.5Z M4 21C4 16.6 7.6 14 12 14"
                                                  "C16.4 14 20 16.6 20 21Z")},
    };
    return paths;
}

// Paths are parsed once each.
const QPainterPath& iconPath(const QString& name)
{
    static QHash<QString, QPainterPath> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        it = cache.insert(name, parseSvgPath(iconPaths().value(name)));
    }
    return *it;
}

}  // namespace

AppIcon::AppIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(20, 20);
    connect(this, &AppIcon::changed, this, [this] { update(); });
}

bool AppIcon::known(const QString& name)
{
    return iconPaths().contains(name);
}

void AppIcon::setName(const QString& n)
{
    if (n != name_) {
        name_ = n;
        Q_EMIT changed();
    }
}

void AppIcon::setColor(const QColor& c)
{
    if (c != color_) {
        color_ = c;
        Q_EMIT changed();
    }
}

void AppIcon::setFilled(bool f)
{
    if (f != filled_) {
        filled_ = f;
        Q_EMIT changed();
    }
}

void AppIcon::setMirrored(bool m)
{
    if (m != mirrored_) {
        mirrored_ = m;
        Q_EMIT changed();
    }
}

void AppIcon::paint(QPainter* painter)
{
    if (!known(name_) || width() <= 0 || height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height()) / 24.0;
    painter->translate((width() - 24 * s) / 2, (height() - 24 * s) / 2);
    if (mirrored_) {
        painter->translate(24 * s, 0);
        painter->scale(-1, 1);
    }
    painter->scale(s, s);
    const QPainterPath& path = iconPath(name_);
    const bool lineOnly = name_ == QLatin1String("chevron") || name_ == QLatin1String("back") ||
                          name_ == QLatin1String("close") || name_ == QLatin1String("check") ||
                          name_ == QLatin1String("plus");
    if (filled_ && !lineOnly) {
        painter->fillPath(path, color_);
    } else {
        QPen pen(color_, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->strokePath(path, pen);
    }
}

}  // namespace korvane::frame
