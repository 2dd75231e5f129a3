// The rules behind the shared views.
#include "app/frame/views/view_logic.h"
#include "app/frame/views/brand_mark.h"
#include "app/frame/views/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace korvane::frame;

namespace {

TEST(ViewLogicTest, InitialsByGrapheme)
{
    struct Case {
        QString name;
        QString initials;
    };
    // Initials come from the first and last words, so the middle name is skipped, and a single
    // word gives one letter. Letter case is kept as typed. Splitting by code unit would cut the
    // emoji's surrogate pair or lose the accent that follows its letter.
    const Case cases[] = {
        {"  Sara   Ali   Hassan ", "SH"},
        {"Omar", "O"},
        {"   ", ""},
        {"", ""},
        {"sara ali", "sa"},
        {QString::fromUtf8("\xF0\x9F\x98\x80 Ali"), QString::fromUtf8("\xF0\x9F\x98\x80") + "A"},  // emoji kept whole
        {QString::fromUtf8("e\xCC\x81mile Zola"), QString::fromUtf8("e\xCC\x81") + "Z"},  // combining mark kept
        {QString::fromUtf8("\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9 \xD8\xB9\xD9\x84\xD9\x8A"),
         QString::fromUtf8("\xD8\xB3\xD8\xB9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memberInitials(c.name), c.initials) << c.name.toStdString();
    }
}

TEST(ViewLogicTest, PhoneFilterKeepsDigitsOfThreeScriptsPlusMinusAndSpace)
{
    // Arabic-Indic and Persian digits pass through as typed; the filter does not convert them to
    // Latin ones.
    EXPECT_EQ(phoneCharacterFilter(QString::fromUtf8("\xD9\xA0\xD9\xA9\xD9\xA4 \xDB\xB1\xDB\xB2 +963-9")),
              QString::fromUtf8("\xD9\xA0\xD9\xA9\xD9\xA4 \xDB\xB1\xDB\xB2 +963-9"));
    // Brackets, letters, the dot and the hash drop out, while the space between the groups
    // remains.
    EXPECT_EQ(phoneCharacterFilter("(0944) abc.123#"), "0944 123");
}

TEST(ViewLogicTest, DialCodeAdornment)
{
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the plus sign in front
    // of the digits inside Arabic text.
    const QString isolatedSy = QString(QChar(0x2066)) + "+963" + QChar(0x2069);
    EXPECT_EQ(phoneDialAdornment(QString::fromUtf8("\xD9\xA0\xD9\xA9\xD9\xA4\xD9\xA4 123"), "SY"), isolatedSy);
    EXPECT_EQ(phoneDialAdornment("", "SY"), isolatedSy);
    // A number that begins with its own plus, even after spaces, needs no dial code beside it. An
    // unknown region such as ZZ has none to offer.
    EXPECT_EQ(phoneDialAdornment("  +44 20", "SY"), std::nullopt);
    EXPECT_EQ(phoneDialAdornment("0944", "ZZ"), std::nullopt);
}

TEST(ViewLogicTest, DetailPageSlidesFromTheEndSide)
{
    // Entering at the start: 30 px towards the end side (right in English, left in Arabic).
    EXPECT_DOUBLE_EQ(pageSlideOffset(0, 0, false), 30);
    // The first argument is the page's own entry and the second is how far another page covers it.
    // Right-to-left layout flips the sign at both ends.
    EXPECT_DOUBLE_EQ(pageSlideOffset(0, 0, true), -30);
    EXPECT_DOUBLE_EQ(pageSlideOffset(1, 0, true), 0);
    // Fully covered: 30 px towards the start side.
    EXPECT_DOUBLE_EQ(pageSlideOffset(1, 1, false), -30);
    EXPECT_DOUBLE_EQ(pageSlideOffset(1, 1, true), 30);
    // At 0.35 the entering page is still invisible and the covered one has already gone, so the
    // two are not seen through each other.
    EXPECT_DOUBLE_EQ(pageSlideOpacity(0.35, 0), 0);
    EXPECT_DOUBLE_EQ(pageSlideOpacity(1, 0), 1);
    EXPECT_DOUBLE_EQ(pageSlideOpacity(1, 0.35), 0);
}

TEST(ViewLogicTest, FadeThrough)
{
    // Both sides are fully transparent at 0.35, where the scale is still at its starting 0.92.
    // With the second flag off, the page is opaque even at progress 0.
    EXPECT_DOUBLE_EQ(fadeThroughOpacity(false, true, 0.35), 0);
    EXPECT_DOUBLE_EQ(fadeThroughOpacity(true, true, 0.35), 0);
    EXPECT_DOUBLE_EQ(fadeThroughScale(true, true, 0.35), 0.92);
    EXPECT_DOUBLE_EQ(fadeThroughScale(true, true, 1), 1);
    EXPECT_DOUBLE_EQ(fadeThroughOpacity(true, false, 0), 1);
}

TEST(ViewLogicTest, NarrowPageFrameFromNineHundred)
{
    // Below 900 the page takes the full width. From 900 on it is a column of 520, however wide the
    // window gets.
    EXPECT_EQ(narrowPageWidth(899), 899);
    EXPECT_EQ(narrowPageWidth(900), 520);
    EXPECT_EQ(narrowPageWidth(1600), 520);
}

TEST(ViewLogicTest, SplashMarkTiming)
{
    // Times before the start clamp to the starting offset, and at 0.3809 the upper shape rests in
    // its place.
    EXPECT_DOUBLE_EQ(upperShapeOffset(0), -200);
    EXPECT_DOUBLE_EQ(upperShapeOffset(-1), -200);
    EXPECT_DOUBLE_EQ(upperShapeOffset(0.3809), 0);
    // The curve overshoots: the shape drops about 47 units past its place.
    EXPECT_NEAR(upperShapeOffset(0.245), 47.2, 1.0);
    // The lower shape starts to appear at the moment the upper one comes to rest, is opaque at
    // 0.7284 and stays so for later times.
    EXPECT_DOUBLE_EQ(lowerShapeOpacity(0.3809), 0);
    EXPECT_DOUBLE_EQ(lowerShapeOpacity(0.7284), 1);
    EXPECT_DOUBLE_EQ(lowerShapeOpacity(2), 1);
}

TEST(ViewLogicTest, BrandMarkPaintsNothingWhenEmptyAndCentresTheArtboard)
{
    // An empty or negative box paints nothing (a negative one would scale the mark inside out).
    for (const QSizeF empty : {QSizeF(0, 100), QSizeF(100, 0), QSizeF(-50, 100), QSizeF(100, -50)}) {
        QImage none(200, 200, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        QPainter p0(&none);
        // Moving the origin to the middle leaves room on every side, so a mark drawn towards
        // negative coordinates would still land in the image and be found.
        p0.translate(100, 100);
        paintBrandMark(p0, empty, 1);
        p0.end();
        bool painted = false;
        for (int y = 0; y < none.height() && !painted; ++y)
            for (int x = 0; x < none.width() && !painted; ++x) painted = qAlpha(none.pixel(x, y)) > 0;
        EXPECT_FALSE(painted) << empty.width() << " x " << empty.height();
    }

    // Much wider than the artboard: scaled by the height, centred horizontally.
    QImage img(848 * 3, 848, QImage::Format_ARGB32);
    // The image is 2544 x 848 and the artboard 428 x 848, so the height fixes the scale at 1. That
    // leaves (2544 - 428) / 2 = 1058 px on either side and puts the centre at x = 1272.
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintBrandMark(p, img.size(), 1);
    p.end();
    int minX = img.width(), maxX = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_NEAR((minX + maxX) / 2.0, img.width() / 2.0, 4);
}

// The splash paints only the mark's box: at every window shape (wide, tall, odd widths)
// and every stage of the intro, that gives the very pixels of painting the whole window.
TEST(ViewLogicTest, BrandMarkBoxPaintsTheSamePixelsAsTheWholeView)
{
    // Paints into a full-size transparent image with the origin moved to the box. The same helper
    // given the whole view as its box makes the reference picture.
    const auto paintAt = [](QSize view, QRectF box, double t) {
        QImage img(view, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.translate(box.topLeft());
        paintBrandMark(p, box.size(), t);
        return img;
    };
    for (const QSize view : {QSize(1280, 800), QSize(1400, 1000), QSize(1025, 768), QSize(800, 1280),
                             QSize(333, 901), QSize(428, 848)}) {
        const QRectF box = brandMarkBox(QSizeF(view));
        // The corner must fall on a whole pixel. A fractional shift would change the smoothing
        // along the edges, and the pixel comparison below would fail.
        EXPECT_EQ(box.topLeft(), box.topLeft().toPoint()) << view.width() << " x " << view.height();
        // No more than the artboard scaled to fit, and a pixel for the even margins.
        const double s = std::min(view.width() / 428.0, view.height() / 848.0);
        // For 1280 x 800 the height decides: s = 800 / 848, about 0.943, so the width may be at
        // most ceil(403.8) + 1 = 405.
        EXPECT_LE(box.width(), std::ceil(428 * s) + 1) << view.width() << " x " << view.height();
        EXPECT_LE(box.height(), std::ceil(848 * s) + 1) << view.width() << " x " << view.height();
        for (const double t : {0.0, 0.25, 0.5, 1.0}) {
            EXPECT_EQ(paintAt(view, box, t), paintAt(view, QRectF(QPointF(0, 0), QSizeF(view)), t))
                << view.width() << " x " << view.height() << " at " << t;
        }
    }
    EXPECT_TRUE(brandMarkBox(QSizeF(0, 600)).isEmpty());
}

TEST(ViewLogicTest, PromptConfirmAndFieldToReveal)
{
    // The text is trimmed first. With the flag set, blank input gives nullopt, which refuses the
    // confirmation; without it, blank input is accepted as an empty string, so callers must keep
    // the two results apart.
    EXPECT_EQ(promptConfirm("  late  ", true), std::optional<QString>("late"));
    EXPECT_EQ(promptConfirm("   ", true), std::nullopt);
    EXPECT_EQ(promptConfirm("   ", false), std::optional<QString>(""));
    // Entries without a value are skipped and the smallest one wins. Of the two fields at -20 the
    // first is taken, index 2, and with no values at all the result is 0.
    EXPECT_EQ(fieldToReveal({300.0, std::nullopt, -20.0, -20.0}), 2);
    EXPECT_EQ(fieldToReveal({std::nullopt, std::nullopt}), 0);
}

TEST(ThemeTest, ColourSetsAndTextStyles)
{
    const AppColors& light = AppColors::light();
    const AppColors& dark = AppColors::dark();
    EXPECT_EQ(light.heading, light.text);
    EXPECT_EQ(light.primary, light.text);
    EXPECT_EQ(light.surface, light.onPrimary);
    EXPECT_EQ(dark.primary, QColor("#FFFFFF"));
    EXPECT_EQ(dark.onPrimary, QColor("#161616"));
    // A colour stores alpha as an integer, so 0.06 comes back slightly rounded.
    EXPECT_NEAR(light.fill.alphaF(), 0.06, 0.005);
    // Without a second set there is nothing to blend towards, and the colours stay as they are at
    // 0.5.
    EXPECT_EQ(light.lerp(nullptr, 0.5), light);
    EXPECT_EQ(light.lerp(&dark, 1.0).background, dark.background);

    // The first argument selects the Arabic styles. These use one family and no letter spacing,
    // which would pull joined letters apart; the English ones mix two families and tighten the
    // large display text.
    const AppTextStyles ar = AppTextStyles::build(true, dark.heading, dark.text);
    const AppTextStyles en = AppTextStyles::build(false, dark.heading, dark.text);
    for (const TextStyle* s : {&ar.displayLarge, &ar.title, &ar.body, &ar.caption}) {
        EXPECT_EQ(s->family, "Almarai");
        EXPECT_EQ(s->letterSpacing, 0);
    }
    EXPECT_EQ(ar.displayLarge.weight, 700);
    EXPECT_EQ(en.displayLarge.weight, 500);
    EXPECT_DOUBLE_EQ(en.displayLarge.letterSpacing, -1.12);
    EXPECT_EQ(en.displayMedium.family, "Geist");
    EXPECT_EQ(en.displaySmall.family, "Geist");
    EXPECT_EQ(en.body.family, "DMSans");
    EXPECT_EQ(en.title.color, dark.heading);
    EXPECT_EQ(en.body.color, dark.text);
}

TEST(ThemeTest, BrandLogoAssetByThemeAndFlag)
{
    Theme* t = Theme::instance();
    t->apply(Brightness::dark, true, false);
    EXPECT_EQ(t->brandLogoAsset(false), "assets/branding/korvane-logo-on-dark.svg");
    EXPECT_EQ(t->brandLogoAsset(true), "assets/branding/korvane-mark.svg");
    t->apply(Brightness::light, true, false);
    EXPECT_EQ(t->brandLogoAsset(false), "assets/branding/korvane-mark.svg");
    // A dark scope holds the dark theme until it goes.
    t->holdDark();
    // The hold overrides the light theme already applied, and the colours follow it too.
    EXPECT_TRUE(t->dark());
    EXPECT_EQ(t->colors(), AppColors::dark());
    // A theme applied during the hold is remembered but not shown; the release then brings up
    // light.
    t->apply(Brightness::light, true, false);
    EXPECT_TRUE(t->dark());
    t->releaseDark();
    EXPECT_FALSE(t->dark());
    EXPECT_EQ(t->colors(), AppColors::light());
    t->setReduceMotion(true);
    EXPECT_EQ(t->motionDuration(200), 0);
    // The theme outlives this test, so motion is switched on again for whatever runs next in the
    // process.
    t->setReduceMotion(false);
    EXPECT_EQ(t->motionDuration(200), 200);
}

}  // namespace
