// The revenue chart's arithmetic: the scale, bars, labels and taps, and the short
// amount texts, with values worked out by hand.
#include "app/accounts/views/chart_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "support/qstring_print.h"

namespace korvane::accountsviews {
namespace {

using server::RevenuePoint;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

frame::GymContext context(const char* language, frame::DigitSetting digits = frame::DigitSetting::western)
{
    return frame::GymContext(QString::fromLatin1(language), digits, QStringLiteral("UTC"));
}

RevenuePoint point(qint64 subscriptions, qint64 daily, qint64 expenses, const QString& period = {})
{
    // The net is not what these tests read; near the 64-bit limits it wraps instead of overflowing.
    const auto net = static_cast<qint64>(static_cast<quint64>(subscriptions) + static_cast<quint64>(daily)
                                         - static_cast<quint64>(expenses));
    return RevenuePoint{period, subscriptions, daily, expenses, net};
}

// Daily points "2026-03-01" … of the given count, all with some revenue.
QList<RevenuePoint> days(int count)
{
    QList<RevenuePoint> out;
    for (int i = 1; i <= count; ++i)
        out.append(point(100 * i, 0, 0, QStringLiteral("2026-03-%1").arg(i, 2, 10, QChar('0'))));
    return out;
}

// Ten pixels a character, lines 15 high: positions can be worked out by hand.
ChartTextMetrics fixedMetrics()
{
    return {.width = [](const QString& t) { return 10.0 * t.size(); },
            .elide = [](const QString& t, double w) { return t.left(int(w / 10)); },
            .lineHeight = 15};
}

BarsInput dayInput(QList<RevenuePoint> points, double progress = 1, bool rtl = false)
{
    const frame::GymContext en = context("en");
    const qint64 max = chartScaleMax(points);
    return BarsInput{
        .points = std::move(points),
        .scaleMax = max,
        .progress = progress,
        .rtl = rtl,
        .selected = -1,
        .periodLabel = [en](const QString& p) { return chartPeriodLabel(p, server::ReportGranularity::day, en); },
        .amountLabel = [en](qint64 v) { return compactAmount(v, QStringLiteral("SYP"), en); }};
}

TEST(AccountsChart, ScaleMaxRoundsUpToHalfPowersOfTen)
{
    struct Case {
        const char* name;
        QList<RevenuePoint> points;
        qint64 max;
    };
    const std::vector<Case> cases = {
        {"no points", {}, 1},
        {"all zero", {point(0, 0, 0)}, 1},
        {"7", {point(7, 0, 0)}, 7},
        {"10 as subscriptions plus daily", {point(4, 6, 0)}, 10},
        {"12 as expenses", {point(3, 0, 12)}, 15},
        {"99", {point(0, 99, 0), point(50, 0, 0)}, 100},
        {"101", {point(101, 0, 0)}, 150},
        {"12345", {point(12000, 345, 200)}, 15000},
        {"only negative", {point(-500, -20, -3), point(0, 0, -9)}, 1},
        // Server figures at the 64-bit limit hold there instead of wrapping below zero.
        {"sum past the limit", {point(kMax, kMax, 0)}, kMax},
        {"rounding past the limit", {point(kMax - 5, 0, 0)}, kMax},
        {"expenses at the limit", {point(0, 0, kMax)}, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chartScaleMax(c.points), c.max);
    }
    EXPECT_EQ(chartGridValue(7, 1), 4);  // round(3.5), away from zero
    EXPECT_EQ(chartGridValue(15000, 1), 7500);
}

TEST(AccountsChart, CompactAmountInBothLanguages)
{
    struct Case {
        qint64 minorUnits;
        const char* currency;
        const char* english;
        const char* arabic;
    };
    const std::vector<Case> cases = {
        {999, "SYP", "999", "999"},
        {1000, "SYP", "1K", "1 ألف"},
        {1250, "SYP", "1.2K", "1.2 ألف"},
        {999999, "SYP", "999.9K", "999.9 ألف"},
        {1000000, "SYP", "1M", "1 مليون"},
        {1050000, "SYP", "1M", "1 مليون"},  // tenths are cut, not rounded
        {-1250, "SYP", "-1.2K", "-1.2 ألف"},
        {-999, "SYP", "-999", "-999"},
        {125099, "USD", "1.2K", "1.2 ألف"},  // cents dropped first
        {kMin, "SYP", "-9223372036854.7M", "-9223372036854.7 مليون"},
        {kMin, "USD", "-92233720368.5M", "-92233720368.5 مليون"},
        {kMax, "SYP", "9223372036854.7M", "9223372036854.7 مليون"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minorUnits);
        const QString currency = QString::fromLatin1(c.currency);
        EXPECT_EQ(compactAmount(c.minorUnits, currency, context("en")), QString::fromUtf8(c.english));
        EXPECT_EQ(compactAmount(c.minorUnits, currency, context("ar")), QString::fromUtf8(c.arabic));
    }
    // The gym's digits; the decimal point stays a point.
    EXPECT_EQ(compactAmount(1250, QStringLiteral("SYP"), context("ar", frame::DigitSetting::eastern)),
              QString::fromUtf8("١.٢ ألف"));
}

TEST(AccountsChart, PeriodLabelsUnderTheSlots)
{
    struct Case {
        QString period;
        server::ReportGranularity granularity;
        const char* language;
        QString label;
    };
    using G = server::ReportGranularity;
    const std::vector<Case> cases = {
        {QStringLiteral("2026-03-05"), G::day, "en", QStringLiteral("5")},
        {QStringLiteral("2026-03"), G::day, "en", QStringLiteral("2026-03")},  // no day part
        {QStringLiteral("2026-03"), G::month, "en", QStringLiteral("Mar")},
        {QStringLiteral("2026"), G::month, "en", QStringLiteral("2026")},  // no month part
        {QStringLiteral("2026"), G::year, "en", QStringLiteral("2026")},
        {QStringLiteral("2026-03-05"), G::day, "ar-eastern", QString::fromUtf8("٥")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.toStdString());
        const bool eastern = QLatin1String(c.language) == QLatin1String("ar-eastern");
        const frame::GymContext ctx = eastern ? context("ar", frame::DigitSetting::eastern) : context(c.language);
        EXPECT_EQ(chartPeriodLabel(c.period, c.granularity, ctx), c.label);
    }
    EXPECT_EQ(periodLabel(QStringLiteral("2026-x"), G::month, context("en")), QStringLiteral("2026-x"));
}

// Slots of at least 28 pixels beside the 48-pixel axis: 31 days in 300 pixels scroll.
TEST(AccountsChart, PlotScrollsWhenTheSlotsDoNotFit)
{
    const ChartLayout month = chartLayout(300, 31);
    EXPECT_EQ(month.viewportWidth, 252);
    EXPECT_EQ(month.contentWidth, 868);
    EXPECT_TRUE(month.scrolls);
    const ChartLayout nine = chartLayout(300, 9);
    EXPECT_EQ(nine.contentWidth, 252);
    EXPECT_FALSE(nine.scrolls);
}

// One point in a 100-pixel plot: slot 100, bar width 24, inset 25, baseline 176 and 154
// pixels of height for the scale maximum of 15000.
TEST(AccountsChart, BarsOfAPoint)
{
    struct Case {
        const char* name;
        RevenuePoint point;
        QList<ChartBar> bars;
    };
    const double y0 = 176;
    auto top = [&](qint64 amount) { return y0 - amount / 15000.0 * 154; };
    using S = ChartSeries;
    const std::vector<Case> cases = {
        {"small daily part not drawn",
         point(10000, 10, 0),
         {{S::subscriptions, QRectF(QPointF(25, top(10000)), QPointF(49, y0)), true}}},
        {"daily part just under 3 px",
         point(10000, 292, 0),
         {{S::subscriptions, QRectF(QPointF(25, top(10000)), QPointF(49, y0)), true}}},
        {"daily part over 3 px",
         point(10000, 293, 0),
         {{S::subscriptions, QRectF(QPointF(25, top(10000)), QPointF(49, y0)), false},
          {S::daily, QRectF(QPointF(25, top(10293)), QPointF(49, top(10000) - 2)), true}}},
        {"daily alone from the baseline",
         point(0, 500, 0),
         {{S::daily, QRectF(QPointF(25, top(500)), QPointF(49, y0)), true}}},
        {"expenses beside", point(0, 0, 700), {{S::expenses, QRectF(QPointF(51, top(700)), QPointF(75, y0)), true}}},
        {"negative amounts draw nothing", point(-500, 0, -10), {}},
    };
    const PlotGeometry g = plotGeometry(100, 200, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pointBars(g, c.point, 0, 15000, 1, false), c.bars);
    }
    // Mirrored: the expense bar of the only slot moves to the other side of its revenue bar.
    const QList<ChartBar> mirrored = pointBars(g, point(0, 0, 700), 0, 15000, 1, true);
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored[0].rect, QRectF(QPointF(25, top(700)), QPointF(49, y0)));
}

TEST(AccountsChart, PeriodLabelsEveryKthPointAndTheLast)
{
    struct Case {
        int count;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {12, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {13, {"1", "4", "7", "10", "13"}},
        {31, {"1", "7", "13", "19", "25", "31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const BarsScene scene = barsScene(dayInput(days(c.count)), QSizeF(c.count * 28, 200), fixedMetrics());
        QStringList shown;
        for (const ChartText& t : scene.periodLabels) shown << t.text;
        EXPECT_EQ(shown, c.labels);
    }
    // 31 slots of 28: "7" is centred under slot 6 (x 182), the first label kept inside
    // the plot, and in Arabic order the first day sits at the right edge.
    const BarsScene ltr = barsScene(dayInput(days(31)), QSizeF(868, 200), fixedMetrics());
    EXPECT_EQ(ltr.periodLabels[1].rect, QRectF(177, 182, 10, 15));
    EXPECT_EQ(ltr.periodLabels[0].rect.left(), 9);
    const BarsScene rtl = barsScene(dayInput(days(31), 1, true), QSizeF(868, 200), fixedMetrics());
    EXPECT_EQ(rtl.periodLabels[0].rect.left(), 868 - 14 - 5);
    EXPECT_EQ(rtl.periodLabels.last().rect.left(), 14 - 10);  // "31" under the left-most slot
}

TEST(AccountsChart, TopLabelOnlyAfterTheReveal)
{
    // Two points share the largest revenue (15000): the first one is labelled.
    const QList<RevenuePoint> points = {point(10000, 5000, 0, QStringLiteral("2026-03-01")),
                                        point(15000, 0, 0, QStringLiteral("2026-03-02"))};
    struct Case {
        double progress;
        bool labelled;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {0.5, false}, {0.999, false}, {1, true}}) {
        SCOPED_TRACE(c.progress);
        const BarsScene scene = barsScene(dayInput(points, c.progress), QSizeF(200, 200), fixedMetrics());
        ASSERT_EQ(scene.topLabel.has_value(), c.labelled);
        if (!c.labelled) continue;
        // Slot 100, bar 24, inset 25: centred on x 37; 2 pixels above the bar top (22).
        EXPECT_EQ(scene.topLabel->text, QStringLiteral("15K"));
        EXPECT_EQ(scene.topLabel->rect, QRectF(22, 22 - 2 - 15, 30, 15));
    }
    // Nothing above zero: no bars and no top label.
    const BarsScene negative =
        barsScene(dayInput({point(-5, 0, -9, QStringLiteral("2026-03-01"))}), QSizeF(200, 200), fixedMetrics());
    EXPECT_TRUE(negative.bars.isEmpty());
    EXPECT_FALSE(negative.topLabel.has_value());
}

TEST(AccountsChart, TapPicksTheSlotUnderIt)
{
    struct Case {
        double x;
        bool rtl;
        int index;
    };
    // Four slots of 70 in 280 pixels of content.
    const std::vector<Case> cases = {
        {0, false, 0},  {69.9, false, 0}, {70, false, 1}, {279.9, false, 3}, {280, false, 3},
        {-4, false, 0}, {279, true, 0},   {280, true, 0}, {209, true, 1},    {0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.rtl ? " rtl" : " ltr"));
        EXPECT_EQ(chartTapIndex(c.x, 280, 4, c.rtl), c.index);
    }
    EXPECT_EQ(toggledSelection(std::nullopt, 2), 2);
    EXPECT_EQ(toggledSelection(1, 2), 2);
    EXPECT_EQ(toggledSelection(2, 2), std::nullopt);
}

}  // namespace
}  // namespace korvane::accountsviews
