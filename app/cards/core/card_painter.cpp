/*
 * Paints a card template onto a QPainter: the background first, then the layers in template order,
 * each handed to the painter for its type. Layout happens in canvas units, and paintLayers scales
 * the whole card to the target width. Colour texts resolve through one palette and one accent,
 * which is worked out on first use and then kept. Template numbers that size boxes, loops or fonts
 * are clamped to CardLimits first. Text is laid out completely before it is drawn, because its
 * position depends on the measured size.
 */
#include "app/cards/core/card_painter.h"

#include "app/cards/core/card_limits.h"
#include "app/frame/views/theme.h"

#include <QFontMetricsF>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <qrencode.h>
#include <atomic>
#include <cmath>

namespace korvane::cards {

namespace {

// Counts the text layouts built by every painter in the process; atomic so that layouts on several
// threads are counted correctly.
std::atomic<qint64> textLayoutCount{0};

// The last resort, when neither the gym nor the template supplies a usable accent.
const QColor kDefaultAccent(0xE6, 0x1E, 0x32);

// Values are 0xAARRGGBB. Returned by reference so that a constFind result and constEnd belong to
// the same hash.
const QHash<QString, QRgb>& cardPalette()
{
    static const QHash<QString, QRgb> palette{
        {QStringLiteral("void-canvas"), 0xFF0A0A0A}, {QStringLiteral("graphite"), 0xFF161616},
        {QStringLiteral("ink-black"), 0xFF000000},   {QStringLiteral("snow-white"), 0xFFFFFFFF},
        {QStringLiteral("bone"), 0xFFEDEDED},        {QStringLiteral("ash"), 0xFFC2C2C2},
        {QStringLiteral("smoke"), 0xFFB2B2B2},       {QStringLiteral("slate"), 0xFF7A7A7A},
        {QStringLiteral("hairline"), 0xFFE5E5E5},    {QStringLiteral("dusk-red"), 0xFFE61E32},
    };
    return palette;
}

std::optional<double> cardRadiusToken(const QString& name)
{
    static const QHash<QString, double> tokens{
        {QStringLiteral("radius-icons"), 4},        {QStringLiteral("radius-ui"), 10},
        {QStringLiteral("radius-nav"), 19},         {QStringLiteral("radius-cards"), 24},
        {QStringLiteral("radius-large-cards"), 40}, {QStringLiteral("radius-panels"), 42},
    };
    const auto it = tokens.constFind(name);
    if (it == tokens.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// The ranges cover whole blocks, not only letters: Arabic-Indic digits such as U+0661 count as
// right-to-left here.
bool isRtlLetter(char32_t c)
{
    return (c >= 0x0591 && c <= 0x07FF) || (c >= 0xFB1D && c <= 0xFDFD) || (c >= 0xFE70 && c <= 0xFEFC);
}

// ASCII digits and punctuation are in neither test, and the multiplication and division signs
// (U+00D7, U+00F7) are cut out of the Latin range. Code points above U+FFFF, such as most emoji,
// are neutral too.
bool isLtrLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c <= 0x02B8 && c != 0xD7 && c != 0xF7)
           || (c >= 0x0300 && c <= 0x0590) || (c >= 0x0800 && c <= 0x1FFF) || (c >= 0x2C00 && c <= 0xFB1C)
           || (c >= 0xFDFE && c <= 0xFE6F) || (c >= 0xFEFD && c <= 0xFFFF);
}

// Case is ignored, so "h" gives level H. Unknown text falls back to M.
QRecLevel qrLevelOf(const QString& ecc)
{
    const QString e = ecc.toUpper();
    if (e == QLatin1String("L")) return QR_ECLEVEL_L;
    if (e == QLatin1String("Q")) return QR_ECLEVEL_Q;
    if (e == QLatin1String("H")) return QR_ECLEVEL_H;
    return QR_ECLEVEL_M;
}

// The rectangle of size `s` centred on (x, y).
QRectF centredRect(double x, double y, const QSizeF& s)
{
    return {x - s.width() / 2, y - s.height() / 2, s.width(), s.height()};
}

// The fallback is clamped as well. A side of -5 or not-a-number becomes 0, and 10000 becomes 8192.
double boxSide(const CardLayer& layer, const QString& key, double fallback)
{
    return clampCardValue(layer.number(key, fallback), 0, CardLimits::maxBoxSide);
}

// One layout of `text` at `fontSize`; `fits` when it needs no more than `maxLines`.
CardTextLayout layoutOnce(const QString& text, const CardLayer& layer, double fontSize, double widthLimit, int maxLines)
{
    CardTextLayout out;
    out.fontSize = fontSize;
    // Font pixel sizes are whole numbers, so 20.5 is laid out at 20 pixels with a line height of
    // 26, while out.fontSize keeps 20.5.
    const int pixels = std::max(1, static_cast<int>(std::floor(fontSize)));
    out.lineHeight = 1.3 * pixels;
    const QFont font = cardFont(layer.text(QStringLiteral("font"), QStringLiteral("Almarai")),
                                cardFontWeight(layer.number(QStringLiteral("weight"), 400)), pixels);
    out.layout = std::make_unique<QTextLayout>(text, font);
    ++textLayoutCount;
    QTextOption option;
    option.setTextDirection(cardTextDirection(text));
    // AlignAbsolute stops Qt from mirroring left to right in right-to-left text. paintText places
    // lines itself and needs them to start at x 0.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // Breaks inside a word when the word alone is wider than the limit.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    double widest = 0;
    int end = 0;
    // Stops at maxLines even when text remains; `end` then falls short of the text's length, which
    // is how `fits` is found.
    while (out.lines < maxLines) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(widthLimit);
        // Centres the line in its slot, whatever height the font reports: a 44 high line in a 52
        // high slot starts 4 lower.
        line.setPosition(QPointF(0, out.lines * out.lineHeight + (out.lineHeight - line.height()) / 2));
        widest = std::max(widest, line.naturalTextWidth());
        end = line.textStart() + line.textLength();
        ++out.lines;
    }
    out.layout->endLayout();
    out.fits = end >= text.size();
    out.size = QSizeF(std::min(widest, widthLimit), out.lines * out.lineHeight);
    return out;
}

}  // namespace

// Stricter than resolveCardColor: only "#" with exactly six hex digits passes. "#1A2B3C" is
// accepted, while "1A2B3C", "#FFF" and palette names give nullopt.
std::optional<QColor> parseBrandColor(const std::optional<QString>& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
    if (!text || !pattern.match(*text).hasMatch()) {
        return std::nullopt;
    }
    return QColor::fromRgb(text->mid(1).toUInt(nullptr, 16) | 0xFF000000u);
}

QColor darkenCardColor(const QColor& color, double factor)
{
    auto channel = [factor](double c) {
        const int v = static_cast<int>(std::lround(c * 255.0));
        return static_cast<int>(std::round(v * (1.0 - factor)));
    };
    return QColor(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), 255);
}

// Tries a palette name, then a "brand." name, then "#" digits; whatever matches none of them gives
// `fallback`. Without an accent the brand names build on kDefaultAccent.
QColor resolveCardColor(const QString& text, const QColor& fallback, const std::optional<QColor>& accent)
{
    const auto token = cardPalette().constFind(text);
    if (token != cardPalette().constEnd()) {
        return QColor::fromRgba(*token);
    }
    if (text.startsWith(QLatin1String("brand."))) {
        const QColor a = accent.value_or(kDefaultAccent);
        if (text == QLatin1String("brand.accent")) return a;
        if (text == QLatin1String("brand.deep")) return darkenCardColor(a, 0.55);
        // Darker than "brand.deep" and slightly see-through, with alpha 230 of 255.
        if (text == QLatin1String("brand.panel")) {
            QColor c = darkenCardColor(a, 0.6);
            c.setAlpha(230);
            return c;
        }
        return fallback;
    }
    if (text.startsWith(QLatin1Char('#'))) {
        QString h = text.mid(1);
        if (h.size() != 6 && h.size() != 8) {
            return fallback;
        }
        // Eight digits carry alpha first, so "#80FF0000" is half-transparent red; six digits get
        // an opaque alpha in front.
        if (h.size() == 6) {
            h.prepend(QLatin1String("FF"));
        }
        bool ok = false;
        const uint v = h.toUInt(&ok, 16);
        // toUInt accepts a sign or surrounding spaces; only digits make a colour here.
        static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{8}")));
        if (!ok || !hex.match(h).hasMatch()) {
            return fallback;
        }
        return QColor::fromRgba(v);
    }
    return fallback;
}

// No accent is passed on, so a default of "brand.accent" resolves to kDefaultAccent instead of
// referring to itself. A missing or non-string value ends there too.
QColor templateAccentDefault(const CardTemplate& t)
{
    const QJsonValue v = t.brand().value(QLatin1String("accent_default"));
    return resolveCardColor(v.isString() ? v.toString() : QString(), kDefaultAccent);
}

// The flag is true only when the colour comes from the gym's settings. A malformed gym colour
// counts as none, and the template's default takes over.
CardAccent cardAccentFor(const CardTemplate& t, const CardBindings& b)
{
    if (const std::optional<QColor> gym = parseBrandColor(b.settings.brandColor)) {
        return {true, *gym};
    }
    return {false, templateAccentDefault(t)};
}

// Rounds down to a hundred within 100 to 900: 450 gives 400, 50 gives 100 and 1200 gives 900. The
// clamp runs on doubles, before the cast, so a huge value can't overflow the int. Infinite or
// not-a-number weights become 400.
int cardFontWeight(double weight)
{
    const double w = std::isfinite(weight) ? std::trunc(weight) : 400;
    const double index = qBound(0.0, std::trunc(w / 100) - 1, 8.0);
    return static_cast<int>(index + 1) * 100;
}

// Decides by counting words, not by the first letter alone. The text is right-to-left when more
// than 40% of the counted words are: 1 of 2 is enough (10 > 8), 2 of 5 is not (20 > 20 fails).
// Words without letters, such as plain numbers, don't count, and text with no counted words is
// left-to-right.
Qt::LayoutDirection cardTextDirection(const QString& text)
{
    int rtl = 0;
    int counted = 0;
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Full code points, so that a surrogate pair is judged as one character and not as two
        // halves.
        const QList<uint> points = word.toUcs4();
        std::optional<bool> firstStrongRtl;
        bool hasLtr = false;
        for (uint c : points) {
            const bool r = isRtlLetter(c);
            const bool l = isLtrLetter(c);
            if (!firstStrongRtl && (r || l)) {
                firstStrongRtl = r;
            }
            hasLtr = hasLtr || l;
        }
        // The first directional letter decides for the whole word, so a word that starts in Arabic
        // and ends in Latin counts once, as right-to-left.
        if (firstStrongRtl && *firstStrongRtl) {
            ++rtl;
            ++counted;
        } else if (hasLtr && !word.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
            ++counted;
        }
    }
    return counted > 0 && rtl * 10 > counted * 4 ? Qt::RightToLeft : Qt::LeftToRight;
}

// Spaces and case in the name don't matter, so "DM Sans" and "dmsans" are the same; unknown names
// get Almarai. Pass a weight from cardFontWeight, because it is cast to QFont::Weight as it
// stands. The pixel size is kept at 1 or more, since QFont refuses zero.
QFont cardFont(const QString& name, int weight, int pixelSize)
{
    const QString plain = QString(name).remove(QLatin1Char(' ')).toLower();
    const QString logical = plain == QLatin1String("dmsans")  ? QStringLiteral("DMSans")
                            : plain == QLatin1String("geist") ? QStringLiteral("Geist")
                                                              : QStringLiteral("Almarai");
    QFont font;
    font.setFamilies({frame::registeredFamily(logical, weight)});
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(std::max(1, pixelSize));
    // Laid out in canvas units and scaled by the painter: hinting would tie the shapes
    // to one size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Accepts a number or a token name; other values give square corners. Half the shorter side is the
// cap, so "radius-cards" (24) on a 300 by 40 panel gives 20.
double cardPanelRadius(const CardLayer& layer)
{
    const double w = boxSide(layer, QStringLiteral("w"), 0);
    const double h = boxSide(layer, QStringLiteral("h"), 0);
    const QJsonValue v = layer.object().value(QLatin1String("radius"));
    double r = 0;
    if (v.isDouble()) {
        r = v.toDouble();
    } else if (v.isString()) {
        r = cardRadiusToken(v.toString()).value_or(0);
    }
    if (!std::isfinite(r) || r < 0) {
        r = 0;
    }
    return std::min(r, std::min(w, h) / 2);
}

// Shrinks to fit and never enlarges. A 1000 by 500 logo in the default 360 by 200 box scales by
// min(0.36, 0.4, 1) to 360 by 180. Empty images return before the division.
QSizeF cardLogoSize(const QSizeF& image, const CardLayer& layer)
{
    if (image.width() <= 0 || image.height() <= 0) {
        return {};
    }
    const double maxW = boxSide(layer, QStringLiteral("max_w"), 360);
    const double maxH = boxSide(layer, QStringLiteral("max_h"), 200);
    const double s = std::min({maxW / image.width(), maxH / image.height(), 1.0});
    return image * s;
}

QString cardMonogramText(const QString& gymName)
{
    const QString name = gymName.trimmed();
    if (name.isEmpty()) {
        return {};
    }
    // Cuts after the first grapheme rather than the first QChar, so a letter keeps its combining
    // marks and an emoji is not split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

CardPainter::CardPainter(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                         std::optional<QImage> logo, CardImages images)
    : template_(std::move(cardTemplate)), bindings_(std::move(bindings)), format_(format), logo_(std::move(logo)),
      images_(std::move(images))
{
}

// Kept after the first call, so later changes to template_ or bindings_ would not show in the
// colours.
const CardAccent& CardPainter::accent() const
{
    if (!accent_) {
        accent_ = cardAccentFor(template_, bindings_);
    }
    return *accent_;
}

// A colour text that can't be resolved paints black.
QColor CardPainter::color(const QString& text) const
{
    return resolveCardColor(text, Qt::black, accent().color);
}

qint64 CardPainter::textLayoutsMade()
{
    return textLayoutCount.load();
}

void CardPainter::paintLayers(QPainter& p, const QSizeF& paintSize) const
{
    const QSizeF t = template_.canvasSize(format_);
    if (paintSize.width() <= 0 || paintSize.height() <= 0) {
        return;
    }
    p.save();
    // Intersecting keeps the clip that the caller may already have set.
    p.setClipRect(QRectF(QPointF(0, 0), paintSize), Qt::IntersectClip);
    // The width alone sets the scale, so proportions hold. If paintSize has another aspect ratio,
    // the bottom is cut off or left unpainted.
    const double scale = paintSize.width() / t.width();
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    paintBackground(p, QRectF(QPointF(0, 0), t));
    const bool backgroundLoaded = images_.background.has_value();
    for (const CardLayer& layer : template_.layersFor(format_)) {
        // With a background image supplied, static layers are left out, so that image has to
        // contain whatever they would draw.
        if (backgroundLoaded && layer.isTrue(QStringLiteral("static"))) {
            continue;
        }
        // A layer without `when` is shown. One whose `when` isn't text, or names a value that
        // isn't truthy, is skipped.
        if (layer.has(QStringLiteral("when"))) {
            const std::optional<QString> when = layer.optionalText(QStringLiteral("when"));
            if (!when || !isCardValueTruthy(bindings_.valueOf(*when))) {
                continue;
            }
        }
        const QString type = layer.type();
        if (type == QLatin1String("panel")) {
            paintPanel(p, layer);
        } else if (type == QLatin1String("qr")) {
            // Binds to the member's id by default. A missing value turns into empty text, for
            // which paintQr draws nothing.
            const QVariant value = bindings_.valueOf(layer.text(QStringLiteral("bind"), QStringLiteral("member.id")));
            paintQr(p, layer, value.isValid() ? value.toString() : QString());
        } else if (type == QLatin1String("text")) {
            std::optional<QString> value;
            // A layer with `bind` doesn't fall back to its own text: if the bound value is
            // missing, it draws nothing.
            if (layer.has(QStringLiteral("bind"))) {
                const QVariant v = bindings_.valueOf(layer.text(QStringLiteral("bind")));
                if (v.isValid()) {
                    value = v.toString();
                }
            } else {
                value = layer.textFor(bindings_.language);
            }
            if (value) {
                paintText(p, layer, *value, t.width());
            }
        } else if (type == QLatin1String("logo")) {
            paintLogo(p, layer);
        } else if (type == QLatin1String("image")) {
            paintImage(p, layer);
        }
    }
    p.restore();
}

void CardPainter::paintBackground(QPainter& p, const QRectF& r) const
{
    if (images_.background && !images_.background->isNull()) {
        const QImage& image = *images_.background;
        // The larger ratio makes the image cover the canvas. A 500 by 500 image on 1000 by 2000
        // scales by 4 to 2000 by 2000, and the clip below cuts 500 from each side.
        const double s = std::max(r.width() / image.width(), r.height() / image.height());
        const QSizeF drawn(image.width() * s, image.height() * s);
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.drawImage(centredRect(r.center().x(), r.center().y(), drawn), image);
        p.restore();
        return;
    }
    if (const std::optional<CardGradient> g = template_.backgroundGradient()) {
        QLinearGradient gradient(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        gradient.setColorAt(0, color(g->from));
        gradient.setColorAt(1, color(g->to));
        gradient.setSpread(QGradient::PadSpread);
        p.fillRect(r, gradient);
        return;
    }
    p.fillRect(r, color(template_.backgroundColor()));
}

// The outline is shared by the fill, the border and the border's clip in paintPanel, so a change
// here moves them together.
QPainterPath CardPainter::panelShape(const CardLayer& layer)
{
    const double x = layer.number(QStringLiteral("x"), 0);
    const double y = layer.number(QStringLiteral("y"), 0);
    const double w = boxSide(layer, QStringLiteral("w"), 0);
    const double h = boxSide(layer, QStringLiteral("h"), 0);
    const double r = cardPanelRadius(layer);
    QPainterPath shape;
    if (layer.text(QStringLiteral("corners"), QStringLiteral("all")) == QLatin1String("top")) {
        shape.moveTo(x, y + h);
        shape.lineTo(x, y + r);
        // Qt measures angles counter-clockwise from three o'clock. Starting at 180 and sweeping
        // -90 goes from the left side to the top; the second arc goes on from the top to the right
        // side.
        shape.arcTo(QRectF(x, y, 2 * r, 2 * r), 180, -90);
        shape.lineTo(x + w - r, y);
        shape.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 90, -90);
        shape.lineTo(x + w, y + h);
        shape.closeSubpath();
    } else {
        shape.addRoundedRect(QRectF(x, y, w, h), r, r);
    }
    const std::optional<QJsonObject> scallops = layer.objectAt(QStringLiteral("scallops"));
    if (!scallops) {
        return shape;
    }
    // Wrapped as a layer only to read its fields through the same accessors.
    const CardLayer s(*scallops);
    const int n =
        static_cast<int>(clampCardValue(std::trunc(s.number(QStringLiteral("count"), 0)), 0, CardLimits::maxScallops));
    const double radius = clampCardValue(s.number(QStringLiteral("radius"), 0), 0, CardLimits::maxScallopRadius);
    // Only the bottom edge can be scalloped; another edge, a zero count or a zero radius leaves
    // the panel plain.
    if (s.text(QStringLiteral("edge"), QStringLiteral("bottom")) != QLatin1String("bottom") || n <= 0 || radius <= 0) {
        return shape;
    }
    QPainterPath circles;
    // Spreads the circles evenly, with centres on the bottom edge: width 400 and 4 scallops give
    // centres at 50, 150, 250 and 350 from the left. Only the upper half of a circle overlaps the
    // panel and is bitten out.
    const double step = w / n;
    for (int j = 0; j < n; ++j) {
        circles.addEllipse(QPointF(x + step / 2 + step * j, y + h), radius, radius);
    }
    return shape.subtracted(circles);
}

void CardPainter::paintPanel(QPainter& p, const CardLayer& layer) const
{
    const QPainterPath shape = panelShape(layer);
    const double x = layer.number(QStringLiteral("x"), 0);
    const double y = layer.number(QStringLiteral("y"), 0);
    const double h = boxSide(layer, QStringLiteral("h"), 0);
    std::optional<CardGradient> gradient;
    // A `fill` without a readable gradient is ignored, and the plain `color` is used.
    if (const std::optional<QJsonObject> fill = layer.objectAt(QStringLiteral("fill"))) {
        gradient = CardGradient::read(fill->value(QLatin1String("gradient")));
    }
    if (gradient) {
        const double cx = x + boxSide(layer, QStringLiteral("w"), 0) / 2;
        QLinearGradient g(QPointF(cx, y), QPointF(cx, y + h));
        g.setColorAt(0, color(gradient->from));
        g.setColorAt(1, color(gradient->to));
        p.fillPath(shape, g);
    } else {
        p.fillPath(shape, color(layer.text(QStringLiteral("color"), QStringLiteral("snow-white"))));
    }
    // The border follows the finished shape, so it also runs around the scallops.
    if (const std::optional<QJsonObject> stroke = layer.objectAt(QStringLiteral("stroke"))) {
        const CardLayer s(*stroke);
        const double width = clampCardValue(s.number(QStringLiteral("width"), 0), 0, CardLimits::maxBoxSide);
        if (width > 0) {
            // Twice the width, clipped to the shape: only the inner half shows.
            p.save();
            p.setClipPath(shape, Qt::IntersectClip);
            p.strokePath(shape, QPen(color(s.text(QStringLiteral("color"), QStringLiteral("hairline"))), 2 * width));
            p.restore();
        }
    }
}

void CardPainter::paintQr(QPainter& p, const CardLayer& layer, const QString& value) const
{
    if (value.isEmpty()) {
        return;
    }
    const QByteArray data = value.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that holds the data. It returns null
    // when encoding fails, for example on too much data, and then no code is drawn.
    QRcode* code = QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()),
                                     0, qrLevelOf(layer.text(QStringLiteral("ecc"), QStringLiteral("M"))));
    if (!code) {
        return;
    }
    const int n = code->width;
    const double size = clampCardValue(layer.number(QStringLiteral("size"), 40), 0, CardLimits::maxQrSize);
    const int m = static_cast<int>(
        clampCardValue(std::trunc(layer.number(QStringLiteral("margin"), 4)), 0, CardLimits::maxQrMargin));
    // `size` includes the margin on both sides: 25 modules with margin 4 in size 330 give 330 / 33
    // = 10 per module, and the first module starts 40 in. Unlike logos and images, x and y mark
    // the top left corner here.
    const double u = size / (n + 2 * m);
    const double left = layer.number(QStringLiteral("x"), 0) + m * u;
    const double top = layer.number(QStringLiteral("y"), 0) + m * u;
    QPainterPath modules;
    // The squares overlap slightly, and with the default odd-even rule the overlaps would become
    // holes.
    modules.setFillRule(Qt::WindingFill);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // libqrencode keeps the module colour in the lowest bit, 1 for dark; the other bits
            // carry symbol details and must be masked off.
            if (code->data[i * n + j] & 1) {
                // The extra 0.5 closes hairline gaps between neighbouring modules when the card is
                // scaled.
                modules.addRect(QRectF(left + j * u, top + i * u, u + 0.5, u + 0.5));
            }
        }
    }
    QRcode_free(code);
    p.save();
    // Keeps module edges hard instead of blending them into the background.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(modules, color(layer.text(QStringLiteral("color"), QStringLiteral("snow-white"))));
    p.restore();
}

// Encodes as paintQr does but returns the modules instead of painting them: row i, column j is at
// dark[i * n + j], with 1 for dark. The values are copied out before the code is freed.
std::optional<CardQrMatrix> cardQrMatrix(const QString& value, const QString& ecc)
{
    const QByteArray data = value.toUtf8();
    if (data.isEmpty()) return std::nullopt;
    QRcode* code = QRcode_encodeData(static_cast<int>(data.size()),
                                     reinterpret_cast<const unsigned char*>(data.constData()), 0, qrLevelOf(ecc));
    if (!code) return std::nullopt;
    CardQrMatrix m;
    m.n = code->width;
    m.dark.resize(qsizetype(m.n) * m.n);
    for (qsizetype i = 0; i < m.dark.size(); ++i) m.dark[i] = static_cast<char>(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

// Has two ways to handle text that is too long. Without `max_w` the size is fixed and the end is
// cut; with `max_w` the font shrinks instead and nothing is elided.
CardTextLayout CardPainter::layoutCardText(const CardLayer& layer, const QString& text, double widthLimit)
{
    const double size = clampCardValue(layer.number(QStringLiteral("size"), 40), 1, CardLimits::maxFontSize);
    const int maxLines = static_cast<int>(
        clampCardValue(std::trunc(layer.number(QStringLiteral("max_lines"), 1)), 1, CardLimits::maxLines));
    if (!layer.has(QStringLiteral("max_w"))) {
        CardTextLayout first = layoutOnce(text, layer, size, widthLimit, maxLines);
        if (first.fits) {
            return first;
        }
        // The last line takes the rest of the text, cut with "…".
        const QTextLine last = first.layout->lineAt(first.lines - 1);
        const QString rest = text.mid(last.textStart());
        const QFontMetricsF metrics(first.layout->font());
        const QString elided = text.left(last.textStart()) + metrics.elidedText(rest, Qt::ElideRight, widthLimit);
        // `last` refers to this layout, so it must not be used from here on; `elided` already
        // holds its own text.
        first.layout.reset();
        CardTextLayout out = layoutOnce(elided, layer, size, widthLimit, maxLines);
        // The shortened text does fit, but callers should learn that the original did not.
        out.fits = false;
        return out;
    }
    // For size 40 this tries 40, 39 and so on down to 21, then settles for 20 below, whether or
    // not the text fits. The limits on font size and line count bound this work.
    for (double f = size; f > size / 2; f -= 1) {
        CardTextLayout tried = layoutOnce(text, layer, f, widthLimit, maxLines);
        if (tried.fits) {
            return tried;
        }
    }
    return layoutOnce(text, layer, size / 2, widthLimit, maxLines);
}

void CardPainter::paintText(QPainter& p, const CardLayer& layer, const QString& value, double canvasWidth) const
{
    if (value.isEmpty()) {
        return;
    }
    // Added only after the empty check, so a prefix never appears on its own.
    const QString text = layer.text(QStringLiteral("prefix")) + value;
    const double x = layer.number(QStringLiteral("x"), 0);
    const double y = layer.number(QStringLiteral("y"), 0);
    const QString align = layer.text(QStringLiteral("align"), QStringLiteral("center"));
    // Centred text grows equally to both sides, so the nearer edge decides: x 300 on a 1000 wide
    // canvas leaves 600. Left-aligned text there would get 700 and right-aligned text 300.
    double available = 2 * std::min(x, canvasWidth - x);
    if (align == QLatin1String("left")) {
        available = canvasWidth - x;
    } else if (align == QLatin1String("right")) {
        available = x;
    }
    double limit = available;
    if (layer.has(QStringLiteral("max_w"))) {
        // `max_w` can only narrow the space up to the canvas edge, never widen it.
        limit = std::min(clampCardValue(layer.number(QStringLiteral("max_w"), available), 0, CardLimits::maxBoxSide),
                         available);
    }
    limit = std::min(std::max(limit, 0.0), CardLimits::maxBoxSide);
    // Reached, for example, when x lies on or beyond the edge the text would grow towards.
    if (limit <= 0) {
        return;
    }
    const CardTextLayout laid = layoutCardText(layer, text, limit);
    const double width = laid.size.width();
    double left = x - width / 2;
    if (align == QLatin1String("left")) {
        left = x;
    } else if (align == QLatin1String("right")) {
        left = x - width;
    }
    // The layer's y is the middle of the whole text block, not a baseline.
    const double top = y - laid.size.height() / 2;
    p.save();
    p.setPen(color(layer.text(QStringLiteral("color"), QStringLiteral("snow-white"))));
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const double lineWidth = std::min(line.naturalTextWidth(), width);
        // `align` places the block; inside it, shorter lines are centred for every alignment.
        // `top` is the same for each line because the line adds the y that layoutOnce gave it.
        line.draw(&p, QPointF(left + (width - lineWidth) / 2, top));
    }
    p.restore();
}

void CardPainter::paintLogo(QPainter& p, const CardLayer& layer) const
{
    // Turning the logo off also turns off the monogram that would replace it.
    if (!bindings_.settings.accentLogo) {
        return;
    }
    if (!logo_ || logo_->isNull()) {
        paintMonogram(p, layer);
        return;
    }
    const QSizeF size = cardLogoSize(QSizeF(logo_->size()), layer);
    p.drawImage(centredRect(layer.number(QStringLiteral("x"), 0), layer.number(QStringLiteral("y"), 0), size), *logo_);
}

void CardPainter::paintMonogram(QPainter& p, const CardLayer& layer) const
{
    const std::optional<QJsonObject> monogram = layer.monogram();
    const QString letter = cardMonogramText(bindings_.gymName);
    if (!monogram || letter.isEmpty()) {
        return;
    }
    const CardLayer m(*monogram);
    const double x = layer.number(QStringLiteral("x"), 0);
    const double y = layer.number(QStringLiteral("y"), 0);
    // The circle takes its size from the logo's height limit, so the default of 200 gives a radius
    // of 100.
    const double radius = boxSide(layer, QStringLiteral("max_h"), 200) / 2;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color(m.text(QStringLiteral("fill"), QStringLiteral("graphite"))));
    p.drawEllipse(QPointF(x, y), radius, radius);
    const double sw = clampCardValue(m.number(QStringLiteral("stroke_width"), 0), 0, CardLimits::maxBoxSide);
    if (sw > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color(m.text(QStringLiteral("stroke"), QStringLiteral("hairline"))), sw));
        // A pen is centred on its path, so the ring is pulled in by half its width: radius 100
        // with stroke 8 draws at 96 and covers 92 to 100, flush with the disc.
        p.drawEllipse(QPointF(x, y), radius - sw / 2, radius - sw / 2);
    }
    p.restore();
    // The monogram object doubles as a text layer, so its font, size and colour apply to the
    // letter. Position and alignment are overwritten to centre it on the disc.
    QJsonObject text = *monogram;
    text.insert(QStringLiteral("x"), x);
    text.insert(QStringLiteral("y"), y);
    text.insert(QStringLiteral("align"), QStringLiteral("center"));
    // With 2 * x as the canvas width, both sides of the centre count as equally wide, and the
    // letter may take up to 2 * x.
    paintText(p, CardLayer(text), letter, 2 * x);
}

void CardPainter::paintImage(QPainter& p, const CardLayer& layer) const
{
    const auto it = images_.images.constFind(layer.text(QStringLiteral("src")));
    if (it == images_.images.constEnd() || it->isNull()) {
        return;
    }
    const double w = boxSide(layer, QStringLiteral("w"), 0);
    const double h = boxSide(layer, QStringLiteral("h"), 0);
    // Fits the image inside the box and, unlike a logo, may enlarge it: 50 by 50 in a 200 by 100
    // box scales by min(4, 2) to 100 by 100.
    const double s = std::min(w / it->width(), h / it->height());
    // Written as a negation so that not-a-number is stopped too. A layer without `w` or `h` gets
    // scale 0 and draws nothing.
    if (!(s > 0)) {
        return;
    }
    p.drawImage(centredRect(layer.number(QStringLiteral("x"), 0), layer.number(QStringLiteral("y"), 0),
                            QSizeF(it->width() * s, it->height() * s)),
                *it);
}

}  // namespace korvane::cards
