/*
 * Turns an icon name into a tinted picture. A static table leads from the name to an SVG file,
 * whose bytes svgData keeps in memory; render draws that file, recolours it and flips it if asked.
 * The setters store a value and emit changed, which the constructor ties to update(), and paint
 * then renders afresh at the item's current size and screen scale. The table and its index do not
 * change once built, so render threads read them without a lock, while the byte cache grows and
 * needs one.
 */
#include "app/frame/views/app_icon.h"

#include "app/frame/views/theme.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

namespace korvane::frame {

namespace {

// One row of the icon table. The name must be unique, since the index keeps the last row inserted
// for a name, but rows may share a file: "send" and "whatsapp" both draw send.svg.
struct Symbol {
    const char* name;    // what the views ask for
    const char* symbol;  // the Material Symbols file, without ".svg"
    bool directional;    // flips in right-to-left layouts
    bool hasFill;        // a "-fill" file is fetched too
};

// scripts/icons fetches exactly these files.
constexpr Symbol kSymbols[] = {
    {"qr", "qr_code_2", false, true},
    {"people", "group", false, true},
    {"wallet", "account_balance_wallet", false, true},
    {"settings", "settings", false, true},
    {"chevron", "chevron_right", true, false},
    {"back", "arrow_back", true, false},
    {"forward", "arrow_forward", true, false},
    {"close", "close", false, false},
    {"check", "check", false, false},
    {"plus", "add", false, false},
    {"minus", "remove", false, false},
    {"search", "search", false, false},
    {"search-off", "search_off", false, false},
    {"phone", "call", false, false},
    {"phone-off", "phone_disabled", false, false},
    {"info", "info", false, false},
    {"person", "person", false, false},
    {"logout", "logout", true, false},
    {"login", "login", true, false},
    {"history", "history", false, false},
    {"calendar", "calendar_month", false, false},
    {"calendar-check", "event_available", false, false},
    {"today", "today", false, false},
    {"schedule", "schedule", false, false},
    {"eye", "visibility", false, false},
    {"eye-off", "visibility_off", false, false},
    {"barcode-reader", "barcode_reader", false, false},
    {"check-circle", "check_circle", false, false},
    {"error-circle", "error", false, false},
    {"warning", "warning", false, false},
    {"block", "block", false, false},
    {"dormant", "bedtime", false, false},
    {"moon", "dark_mode", false, false},
    {"snowflake", "ac_unit", false, false},
    {"ticket", "confirmation_number", false, false},
    {"notifications", "notifications", false, false},
    {"edit", "edit", false, false},
    {"delete", "delete", false, false},
    {"send", "send", true, false},
    {"whatsapp", "send", true, false},
    {"sync", "sync", false, false},
    {"refresh", "refresh", false, false},
    {"cloud-off", "cloud_off", false, false},
    {"cloud-done", "cloud_done", false, false},
    {"cloud-upload", "cloud_upload", false, false},
    {"camera", "photo_camera", false, false},
    {"language", "language", false, false},
    {"lock", "lock", false, false},
    {"help", "help", false, false},
    {"receipt", "receipt_long", false, false},
    {"card", "badge", false, false},
    {"payments", "payments", false, false},
    {"play", "play_arrow", false, false},
    {"undo", "undo", true, false},
    {"radio-on", "radio_button_checked", false, false},
    {"radio-off", "radio_button_unchecked", false, false},
    {"share", "share", false, false},
    {"currency-exchange", "currency_exchange", false, false},
    {"price-tag", "sell", false, false},
    {"membership", "card_membership", false, false},
    {"calendar-day", "calendar_today", false, false},
    {"date-range", "date_range", false, false},
    {"trending-up", "trending_up", false, false},
    {"trending-down", "trending_down", false, false},
    {"hourglass", "hourglass_empty", false, false},
    {"person-off", "person_off", false, false},
    {"walk", "directions_walk", true, false},
    {"price-change", "price_change", false, false},
    {"point-of-sale", "point_of_sale", false, false},
    {"bar-chart", "bar_chart", false, false},
    {"table", "table_rows", false, false},
    {"devices", "devices", false, false},
    {"system-update", "system_update_alt", false, false},
    {"palette", "palette", false, false},
    {"image", "image", false, false},
    {"upload", "upload", false, false},
    {"download", "download", false, false},
    {"open-in-new", "open_in_new", true, false},
    {"copy", "content_copy", false, false},
    {"chevron-back", "chevron_left", true, false},
    {"done-all", "done_all", false, false},
    {"filter", "filter_list", false, false},
    {"event-busy", "event_busy", false, false},
    // Expense categories.
    {"home-work", "home_work", false, false},
    {"badge", "badge", false, false},
    {"build", "build", false, false},
    {"shopping-bag", "shopping_bag", false, false},
    {"more-horiz", "more_horiz", false, false},
};

const Symbol* findSymbol(const QString& name)
{
    // Built on the first call; C++ runs this initialiser once even when several threads arrive
    // together. The stored pointers stay valid because kSymbols lives as long as the program.
    static const QHash<QString, const Symbol*> index = [] {
        QHash<QString, const Symbol*> h;
        for (const Symbol& s : kSymbols) {
            h.insert(QString::fromLatin1(s.name), &s);
        }
        return h;
    }();
    return index.value(name, nullptr);
}

// File contents by absolute path, read once; empty when unreadable. Painting runs
// on the render threads, hence the lock.
QByteArray svgData(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(path);
    if (it == cache.constEnd()) {
        QFile f(path);
        QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // A failed read is cached too, as empty bytes. The warning therefore comes once per path,
        // and a file put in place later is not picked up until the program restarts.
        if (data.isEmpty()) {
            qWarning("icons: cannot read %s (run scripts/icons)", qPrintable(path));
        }
        it = cache.insert(path, data);
    }
    // The copy is made before the lock is released, so a caller keeps its bytes even if another
    // thread's insert rehashes the cache.
    return *it;
}

}  // namespace

AppIcon::AppIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(20, 20);
    connect(this, &AppIcon::changed, this, [this] { update(); });
}

QStringList AppIcon::names()
{
    QStringList out;
    for (const Symbol& s : kSymbols) {
        out << QString::fromLatin1(s.name);
    }
    return out;
}

bool AppIcon::known(const QString& name)
{
    return findSymbol(name) != nullptr;
}

bool AppIcon::directional(const QString& name)
{
    const Symbol* s = findSymbol(name);
    return s && s->directional;
}

// Picks the suffix from both the request and the table: "qr" filled gives
// assets/icons/qr_code_2-fill.svg, while "close" filled gives assets/icons/close.svg because its
// row has no filled file.
QString AppIcon::file(const QString& name, bool filled)
{
    const Symbol* s = findSymbol(name);
    if (!s) {
        return {};
    }
    return QStringLiteral("assets/icons/") + QString::fromLatin1(s->symbol)
           + (filled && s->hasFill ? QStringLiteral("-fill.svg") : QStringLiteral(".svg"));
}

QImage AppIcon::render(const QString& assetsRoot, const QString& name, QSize pixels, const QColor& color, bool filled,
                       bool flip)
{
    const QString key = file(name, filled);
    if (key.isEmpty() || pixels.isEmpty()) {
        return {};
    }
    QSvgRenderer svg(svgData(QDir(assetsRoot).filePath(key)));
    if (!svg.isValid()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the tint below relies on zero alpha wherever
    // the glyph does not reach.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is mirrored or returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is stretched to the whole rectangle, so a size that is not square would
        // distort it; paint passes a square.
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // The files are black: keep their coverage, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn multiplies the colour by the alpha already there: a pixel the glyph covers by
        // half gets half the colour's opacity, and an untouched one stays clear.
        p.fillRect(image.rect(), color);
    }
    return flip ? image.mirrored(true, false) : image;
}

void AppIcon::setName(const QString& n)
{
    if (n == name_) {
        return;
    }
    name_ = n;
    // An unknown name is still stored and simply paints nothing; an empty name means no icon and
    // is not reported. The set of reported names is shared by all icons and has no lock, so names
    // must be set from one thread.
    if (!name_.isEmpty() && !known(name_)) {
        static QSet<QString> reported;
        if (!reported.contains(name_)) {
            reported.insert(name_);
            qWarning("icons: no icon named \"%s\"", qPrintable(name_));
        }
    }
    Q_EMIT changed();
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

void AppIcon::setLayoutMirrored(bool m)
{
    if (m != layoutMirrored_) {
        layoutMirrored_ = m;
        Q_EMIT changed();
    }
}

void AppIcon::paint(QPainter* painter)
{
    const double side = std::min(width(), height());
    if (side <= 0) {
        return;
    }
    // Drawn at device pixels and placed on whole device pixels, so it stays sharp.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so that the image has enough pixels for the area: 20 units at a scale of 1.25
    // make 25 pixels, and at 1.33 they make 27.
    const int px = static_cast<int>(std::ceil(side * dpr));
    // The two flags are joined with "or", so a forced flip in a right-to-left layout still flips
    // once rather than cancelling out.
    QImage image = render(Theme::instance()->assetsRoot(), name_, QSize(px, px), color_, filled_,
                          mirrored_ || (layoutMirrored_ && directional(name_)));
    if (image.isNull()) {
        return;
    }
    // Makes drawImage measure the image in item units, so 40 pixels at a scale of 2 cover 20
    // units.
    image.setDevicePixelRatio(dpr);
    // Centres the square, with the rounding done in device pixels. In an item 31 wide with a side
    // of 20, the margin of 5.5 becomes 6 at scale 1 and stays 5.5 at scale 2, where it is 11 whole
    // pixels.
    const double x = std::round((width() - side) / 2 * dpr) / dpr;
    const double y = std::round((height() - side) / 2 * dpr) / dpr;
    painter->drawImage(QPointF(x, y), image);
}

}  // namespace korvane::frame
