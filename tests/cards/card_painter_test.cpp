// The card painter's rules: colours, weights, direction, panel corners, logo boxes, the
// monogram, fitting texts, and what a hostile stored template may cost.
#include "app/cards/core/card_painter.h"
#include "app/cards/core/card_render.h"
#include "app/frame/views/theme.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

using namespace korvane::cards;

namespace {

// Malformed JSON gives a null document whose object() is empty, so a typo in a test literal shows
// up as a layer without keys, not as a parse error.
CardLayer layerOf(const char* json)
{
    return CardLayer(QJsonDocument::fromJson(QByteArray(json)).object());
}

bool appFontsLoaded()
{
    // The static runs the load once per process and keeps its answer, a failure included, so each
    // later caller gets the same result without loading again.
    static const bool loaded = korvane::frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"));
    return loaded;
}

}  // namespace

TEST(CardPainterTest, ColourValuesResolveToPaletteBrandOrHexColours)
{
    // No valid row below expects black, so a value that wrongly falls back cannot pass for a
    // resolved colour.
    const QColor fallback(Qt::black);
    const QColor gym(0x1E, 0x64, 0xE6);
    struct Case {
        QString text;
        std::optional<QColor> accent;
        QColor expected;
    };
    // Eight digits put alpha first: "#1FFFFFFF" is white at alpha 0x1F. "#+12345" has the length
    // of a six-digit colour, so counting characters is not enough to reject it. Without an accent
    // the brand shades derive from #E61E32: deep keeps 45 % (230 * 0.45 = 103.5, expected as 103 =
    // 0x67), panel keeps 40 % (92 = 0x5C) at alpha 230. "white" is a name Qt knows, yet it must
    // fall back.
    const QList<Case> cases{
        {QStringLiteral("#1FFFFFFF"), std::nullopt, QColor(255, 255, 255, 0x1F)},
        {QStringLiteral("#ABC"), std::nullopt, fallback},
        {QStringLiteral("#GGGGGG"), std::nullopt, fallback},
        {QStringLiteral("#12345"), std::nullopt, fallback},
        {QStringLiteral("#+12345"), std::nullopt, fallback},
        {QStringLiteral("#E61E32"), std::nullopt, QColor(0xE6, 0x1E, 0x32)},
        {QStringLiteral("graphite"), std::nullopt, QColor(0x16, 0x16, 0x16)},
        {QStringLiteral("brand.deep"), std::nullopt, QColor(0x67, 0x0D, 0x16)},
        {QStringLiteral("brand.panel"), std::nullopt, QColor(0x5C, 0x0C, 0x14, 230)},
        {QStringLiteral("brand.accent"), gym, gym},
        {QStringLiteral("brand.deep"), gym, darkenCardColor(gym, 0.55)},
        {QStringLiteral("brand.x"), gym, fallback},
        {QStringLiteral("white"), std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        // rgba() compares the packed 8-bit channels with alpha; QColor's own equality also looks
        // at how the colour is stored.
        EXPECT_EQ(resolveCardColor(c.text, fallback, c.accent).rgba(), c.expected.rgba()) << c.text.toStdString();
    }
    // The gym's valid brand colour wins over the template's accent.
    CardBindings b;
    b.settings.brandColor = QStringLiteral("#1E64E6");
    EXPECT_EQ(cardAccentFor(ticketCardTemplate(), b), (CardAccent{true, gym}));
    // Five digits are no colour, so the brand counts as absent: the accent is the template's own
    // and the flag turns false.
    b.settings.brandColor = QStringLiteral("#12345");
    EXPECT_EQ(cardAccentFor(ticketCardTemplate(), b), (CardAccent{false, QColor(0xE6, 0x1E, 0x32)}));
}

TEST(CardPainterTest, WeightsFallIntoTheNineBuckets)
{
    // Weights round down to the hundred (450 gives 400, 799 gives 700) and are then held to
    // 100..900, which is why 50 and -5 give 100 and 1000 gives 900.
    const QList<std::pair<double, int>> cases{{450, 400}, {50, 100}, {1000, 900}, {100, 100}, {799, 700}, {-5, 100}};
    for (const auto& [weight, bucket] : cases) {
        EXPECT_EQ(cardFontWeight(weight), bucket) << weight;
    }
}

TEST(CardPainterTest, TextDirectionFollowsTheShareOfRightToLeftWords)
{
    // One right-to-left word in five (20 %) leaves the text left-to-right, one in two (50 %) turns
    // it, so the threshold lies between those shares. A bare number and an empty text have no
    // right-to-left word and stay left-to-right.
    const QList<std::pair<QString, Qt::LayoutDirection>> cases{
        {QStringLiteral("زياد الحمصي"), Qt::RightToLeft},
        {QStringLiteral("Sara Noor Haddad Amin زياد"), Qt::LeftToRight},
        {QStringLiteral("Sara زياد"), Qt::RightToLeft},
        {QStringLiteral("#1061"), Qt::LeftToRight},
        {QStringLiteral("http://x.example زياد"), Qt::RightToLeft},
        {QString(), Qt::LeftToRight},
    };
    for (const auto& [text, direction] : cases) {
        EXPECT_EQ(cardTextDirection(text), direction) << text.toStdString();
    }
}

TEST(CardPainterTest, PanelCornersLogoBoxesAndMonogram)
{
    // A radius is held to half the shorter side: 80 on a 300 x 100 panel becomes 50. A known name
    // resolves to its number, and an unknown one such as "round" means square corners.
    EXPECT_EQ(cardPanelRadius(layerOf(R"({"w": 300, "h": 100, "radius": 80})")), 50);
    EXPECT_EQ(cardPanelRadius(layerOf(R"({"w": 300, "h": 300, "radius": "radius-cards"})")), 24);
    EXPECT_EQ(cardPanelRadius(layerOf(R"({"w": 300, "h": 300, "radius": "round"})")), 0);

    const CardLayer logo = classicCardTemplate().layersFor(CardFormat::story).at(0);
    // A logo smaller than its box keeps its size. A larger one shrinks with its proportions kept:
    // 800 x 400 times 0.45 is 360 x 180.
    EXPECT_EQ(cardLogoSize(QSizeF(100, 50), logo), QSizeF(100, 50));
    EXPECT_EQ(cardLogoSize(QSizeF(800, 400), logo), QSizeF(360, 180));

    // Leading spaces are skipped before the first character is taken, so a name made only of
    // spaces yields an empty monogram, not a blank one.
    EXPECT_EQ(cardMonogramText(QStringLiteral("  زياد")), QStringLiteral("ز"));
    EXPECT_EQ(cardMonogramText(QStringLiteral("   ")), QString());
    // One user-perceived character: a letter with its combining mark stays whole.
    EXPECT_EQ(cardMonogramText(QStringLiteral("e\u0301cole")), QStringLiteral("e\u0301"));

    // Nine scallops cut nine bites out of the ticket's bottom edge.
    const CardLayer ticket = ticketCardTemplate().layersFor(CardFormat::story).at(0);
    const QPainterPath shape = CardPainter::panelShape(ticket);
    // The ticket's top and height are written out here, as are its left edge 164 and width 752
    // below. Moving or resizing that layer in the template means changing these numbers too.
    const double bottom = 210 + 1160;
    for (int j = 0; j < 9; ++j) {
        // Each bite is centred in one of nine equal slots, 752 / 9 = 83.56 wide: the first centre
        // is 164 + 41.78 = 205.78. Five units above the edge is inside the bite at its centre,
        // while the slot boundary at 247.56 is still solid.
        const double cx = 164 + 752.0 / 9 * (j + 0.5);
        EXPECT_FALSE(shape.contains(QPointF(cx, bottom - 5))) << j;
    }
    EXPECT_TRUE(shape.contains(QPointF(164 + 752.0 / 9, bottom - 5)));  // between two bites
    EXPECT_FALSE(shape.contains(QPointF(166, 212)));                    // outside the rounded top corner
}

TEST(CardPainterTest, ANameWiderThanItsBoxShrinksToTheLargestSizeThatFits)
{
    // Widths depend on the real glyphs, so with substitute fonts the expected sizes would mean
    // nothing.
    if (!appFontsLoaded()) GTEST_SKIP() << "the app's fonts are not fetched";
    const CardLayer name = ticketCardTemplate().layersFor(CardFormat::story).at(5);
    // Layers are picked by position. This stops the test at once if the template's order changes
    // and index 5 is no longer the member's name.
    ASSERT_EQ(name.text(QStringLiteral("id")), QStringLiteral("member_name"));
    const double limit = 640;
    // Measures the text apart from the painter's own layout, so the check below does not rely on
    // the code under test.
    auto oneLineWidth = [&](const QString& text, int size) {
        return QFontMetricsF(cardFont(QStringLiteral("Almarai"), 700, size)).horizontalAdvance(text);
    };
    struct Case {
        QString text;
        bool fitsAtFull;
    };
    const QList<Case> cases{{QStringLiteral("Sara Haddad"), true},
                            {QStringLiteral("Alexandra Konstantinopoulou"), false},
                            {QStringLiteral("عبد الرحمن الحمصي الدمشقي"), false}};
    for (const Case& c : cases) {
        const CardTextLayout laid = CardPainter::layoutCardText(name, c.text, limit);
        EXPECT_TRUE(laid.fits) << c.text.toStdString();
        EXPECT_EQ(laid.lines, 1);
        EXPECT_LE(laid.size.width(), limit);
        if (c.fitsAtFull) {
            EXPECT_EQ(laid.fontSize, 74);
        } else {
            EXPECT_LT(laid.fontSize, 74) << c.text.toStdString();
            // Proves the size is the largest possible, not just one that fits: the next whole size
            // up would already be wider than 640.
            EXPECT_GT(oneLineWidth(c.text, static_cast<int>(laid.fontSize) + 1), limit) << c.text.toStdString();
        }
    }
    // Too long for any size down to half: half the size, cut off without "…".
    const QString endless = QStringLiteral("Maximilian Alexander Konstantinopoulou-Vanderberg");
    // The full size is 74, so the search ends at 37. A text that is still too wide there reports
    // fits as false.
    const CardTextLayout cut = CardPainter::layoutCardText(name, endless, limit);
    EXPECT_EQ(cut.fontSize, 37);
    EXPECT_FALSE(cut.fits);
    EXPECT_FALSE(cut.layout->text().contains(QChar(0x2026)));

    // Without "max_w" the size stays and the text ends with "…".
    const CardLayer gymName = classicCardTemplate().layersFor(CardFormat::story).at(1);
    const CardTextLayout elided = CardPainter::layoutCardText(gymName, endless + endless, 1080);
    EXPECT_EQ(elided.fontSize, 48);
    EXPECT_TRUE(elided.layout->text().endsWith(QChar(0x2026)));
    EXPECT_LE(elided.size.width(), 1080);
}

// Templates arrive from the server: sizes that drive work stay within fixed bounds.
TEST(CardPainterTest, HostileTemplatesRenderWithinTheBounds)
{
    // The text layer with "max_w" goes through the shrinking search, and the one without it goes
    // through the path that ends in "…", so both costs are counted. The panel and the QR layer ask
    // for extreme sizes, counts and margins.
    const CardTemplate hostile = CardTemplate::fromDefinition(QStringLiteral(R"({
        "id": "hostile",
        "sizes": {"story": [100000, 100000]},
        "background": {"color": "graphite"},
        "layers": [
          {"type": "panel", "x": 0, "y": 0, "w": 1e9, "h": 1e9, "radius": 1e12,
           "scallops": {"count": 1000000, "radius": 1e9}, "stroke": {"width": 3}},
          {"type": "qr", "x": 10, "y": 10, "size": 1e9, "margin": 1000000},
          {"type": "text", "text": "Sara Noor Haddad Amin Sara Noor Haddad Amin Sara Noor Haddad Amin Sara Noor",
           "x": 2000, "y": 2000, "size": 1e9, "max_w": 1e9},
          {"type": "text", "text": "Noor", "x": 2000, "y": 2000, "size": 1e9, "max_lines": 1e9}
        ]})"),
                                                              QStringLiteral("hostile"));
    // Were another template returned in place of this one, the bounds below would be checked
    // against the wrong card.
    ASSERT_EQ(hostile.id(), QStringLiteral("hostile"));
    EXPECT_EQ(hostile.canvasSize(CardFormat::story), QSizeF(4096, 4096));

    const QPainterPath shape = CardPainter::panelShape(hostile.layersFor(CardFormat::story).at(0));
    // A few dozen bites at most, each a handful of curve elements.
    EXPECT_LT(shape.elementCount(), 20000);

    CardBindings bindings;
    bindings.memberId = QStringLiteral("9b2f3c1e-5a47-4c1a-9e0b-7d1f2a3b4c5d");
    // The counter is shared by the whole process and earlier tests add to it, so only the
    // difference across this render counts.
    const qint64 before = CardPainter::textLayoutsMade();
    const QByteArray png = renderCardPng({}, bindings, CardFormat::story, std::nullopt, hostile);
    const qint64 layouts = CardPainter::textLayoutsMade() - before;
    EXPECT_EQ(QImage::fromData(png).size(), QSize(4096, 4096));
    // One fit loop over at most half the largest size, plus one text laid out with "…".
    EXPECT_LE(layouts, 200 + 1 + 2);
    // The lower bound shows that both text layers were laid out; a render that dropped them would
    // otherwise meet the upper bound trivially.
    EXPECT_GE(layouts, 2);
}

TEST(CardPainterTest, APaintOfHalfTheWidthDrawsTheCardAtHalfScale)
{
    CardBindings bindings;
    bindings.memberId = QStringLiteral("m-1");
    const CardPainter painter(classicCardTemplate(), bindings, CardFormat::story);
    QImage half(540, 960, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read back.
        QPainter p(&half);
        painter.paintLayers(p, QSizeF(540, 960));
    }
    // The white QR panel spans 240..840 x 560..1160 on the canvas.
    EXPECT_EQ(half.pixelColor(130, 290), QColor(Qt::white));
    EXPECT_EQ(half.pixelColor(110, 290), QColor(0x16, 0x16, 0x16));
    // A square view of the story card keeps to its square.
    QImage square(200, 200, QImage::Format_ARGB32_Premultiplied);
    // The image is twice the painted square in each direction and starts transparent, so any alpha
    // found at (150, 150) would be paint outside the requested 100 x 100.
    square.fill(Qt::transparent);
    {
        QPainter p(&square);
        p.translate(0, 0);
        painter.paintLayers(p, QSizeF(100, 100));
    }
    EXPECT_EQ(square.pixelColor(150, 150).alpha(), 0);
    EXPECT_EQ(square.pixelColor(50, 50).alpha(), 255);
}
