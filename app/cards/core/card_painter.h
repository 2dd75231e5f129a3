#pragma once
// Draws one member card over QPainter: the same drawing on screen at any size and in the
// shared PNG.
#include "app/cards/core/card_template.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;

namespace korvane::cards {

// The decoded images of one template: its background image and the built-in images by
// the "src" that names them. Empty while they load.
struct CardImages {
    std::optional<QImage> background;
    QHash<QString, QImage> images;
};

struct CardAccent {
    bool isGym = false;
    QColor color;
    bool operator==(const CardAccent&) const = default;
};

// The opaque colour of "#" and six hexadecimal digits exactly; none otherwise.
std::optional<QColor> parseBrandColor(const std::optional<QString>& text);
// Red, green and blue scaled by 1 - factor (rounded half away from zero), opaque.
QColor darkenCardColor(const QColor& color, double factor);
// A palette token, a brand token (from `accent`, else the default accent), "#RRGGBB" or
// "#AARRGGBB"; anything else gives `fallback`.
QColor resolveCardColor(const QString& text, const QColor& fallback, const std::optional<QColor>& accent = {});
QColor templateAccentDefault(const CardTemplate& t);
CardAccent cardAccentFor(const CardTemplate& t, const CardBindings& b);

// The weight bucket 100 … 900 of a template "weight".
int cardFontWeight(double weight);
// Right to left when more than 40 % of the counted words are right-to-left words.
Qt::LayoutDirection cardTextDirection(const QString& text);
// The font of a template "font" name at a weight and pixel size, with the app's
// registered families.
QFont cardFont(const QString& name, int weight, int pixelSize);
// The corner radius of a panel layer, at most half its shorter side.
double cardPanelRadius(const CardLayer& layer);
// The size a logo image is drawn at in a logo layer's box: fitted, never enlarged.
QSizeF cardLogoSize(const QSizeF& image, const CardLayer& layer);
// The first user-perceived character of the trimmed gym name; empty when there is none.
QString cardMonogramText(const QString& gymName);

// The modules of a QR code at an error-correction level ("L", "M", "Q", "H"): n per side,
// row by row, 1 for a dark module. None when the value is empty or does not fit.
struct CardQrMatrix {
    int n = 0;
    QByteArray dark;
};
std::optional<CardQrMatrix> cardQrMatrix(const QString& value, const QString& ecc = QStringLiteral("M"));

// A laid-out text of one text layer.
struct CardTextLayout {
    std::unique_ptr<QTextLayout> layout;
    double fontSize = 0;
    double lineHeight = 0;
    int lines = 0;
    QSizeF size;
    bool fits = false;  // every line of the text within the allowed lines
};

class CardPainter {
public:
    CardPainter(CardTemplate cardTemplate, CardBindings bindings, CardFormat format,
                std::optional<QImage> logo = std::nullopt, CardImages images = {});

    // The whole card scaled to the paint size's width, clipped to the paint size.
    void paintLayers(QPainter& painter, const QSizeF& paintSize) const;
    const CardAccent& accent() const;
    const CardTemplate& cardTemplate() const { return template_; }
    CardFormat format() const { return format_; }

    static QPainterPath panelShape(const CardLayer& layer);
    // Lays `text` out for a text layer within `widthLimit`: at its size with an ellipsis,
    // or with "max_w" at the largest size down to half that fits its lines.
    static CardTextLayout layoutCardText(const CardLayer& layer, const QString& text, double widthLimit);
    // Text layouts made so far in this process (a guard for what templates can cost).
    static qint64 textLayoutsMade();

private:
    void paintBackground(QPainter& p, const QRectF& r) const;
    void paintPanel(QPainter& p, const CardLayer& layer) const;
    void paintQr(QPainter& p, const CardLayer& layer, const QString& value) const;
    void paintText(QPainter& p, const CardLayer& layer, const QString& value, double canvasWidth) const;
    void paintLogo(QPainter& p, const CardLayer& layer) const;
    void paintMonogram(QPainter& p, const CardLayer& layer) const;
    void paintImage(QPainter& p, const CardLayer& layer) const;
    QColor color(const QString& text) const;

    CardTemplate template_;
    CardBindings bindings_;
    CardFormat format_;
    std::optional<QImage> logo_;
    CardImages images_;
    mutable std::optional<CardAccent> accent_;
};

}  // namespace korvane::cards
