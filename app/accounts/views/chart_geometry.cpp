/*
 * Turns revenue points into the rectangles and short texts of a bar chart, without drawing
 * anything. The caller gets a scale from chartScaleMax and passes it on; plotGeometry derives
 * slots, bar widths and the baseline from the plot size, and barsScene and axisLabels both build
 * on it, so with equal heights the grid lines and axis labels are level. Positions are worked out
 * left to right and mirrored last, in placeX and placeRect. Nothing is kept between calls apart
 * from one constant easing curve.
 */
#include "app/accounts/views/chart_geometry.h"

#include "app/accounts/views/accounts_texts.h"

#include <QEasingCurve>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::accountsviews {

namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr double kBaselineGap = 24;  // period labels under the baseline
constexpr double kTopRoom = 22;      // free above the tallest possible bar
constexpr double kHighlightTop = 16;
constexpr double kBarGap = 2;

// A sum can only overflow when both numbers have the same sign, so the sign of a alone tells which
// limit to hold at.
qint64 addHeld(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return a > 0 ? kInt64Max : std::numeric_limits<qint64>::min();
}

bool isEnglishContext(const frame::GymContext& ctx)
{
    return ctx.locale() == QLatin1String("en");
}

// The parts of a period text split at "-"; none for a part that is not a whole number.
QList<std::optional<int>> periodParts(const QString& period)
{
    QList<std::optional<int>> out;
    for (const QString& part : period.split(QLatin1Char('-'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        out.append(ok ? std::optional<int>(n) : std::nullopt);
    }
    return out;
}

}  // namespace

qint64 pointRevenue(const server::RevenuePoint& point)
{
    return addHeld(point.subscriptions, point.dailyEntries);
}

qint64 chartScaleMax(const QList<server::RevenuePoint>& points)
{
    qint64 m = 0;
    for (const server::RevenuePoint& p : points) m = std::max({m, pointRevenue(p), p.expenses});
    if (m < 1) return 1;
    // Grows to the largest power of ten not above m. Comparing with m / 10 keeps the
    // multiplication from overflowing near the 64-bit limit.
    qint64 power = 1;
    while (power <= m / 10) power *= 10;
    // For m = 1234 the power is 1000 and the step 500; three steps cover it, so the scale is 1500.
    // Below 10 half the power would be 0, so the step is held at 1.
    const qint64 step = std::max<qint64>(power / 2, 1);
    const qint64 whole = m / step + (m % step != 0 ? 1 : 0);
    qint64 rounded = 0;
    if (__builtin_mul_overflow(whole, step, &rounded)) return kInt64Max;
    return rounded;
}

qint64 chartGridValue(qint64 scaleMax, int halves)
{
    if (halves <= 0) return 0;
    if (halves >= 2) return scaleMax;
    // Halves without adding first, which could overflow at the largest scale: 5 gives 3. A scale
    // of 1 gives 1, so the middle line falls on the top one.
    return scaleMax / 2 + scaleMax % 2;
}

ChartLayout chartLayout(double availableWidth, int pointCount)
{
    const double room = std::max(0.0, availableWidth - kChartAxisWidth);
    // With 348 pixels, 300 are left beside the axis: 10 points need 280 and fill the room, 12 need
    // 336 and scroll.
    const double content = std::max(room, std::max(pointCount, 0) * kChartMinSlotWidth);
    return {.viewportWidth = room, .contentWidth = content, .scrolls = content - room > 0.5};
}

double PlotGeometry::heightOf(qint64 amount, qint64 scaleMax, double progress) const
{
    if (scaleMax <= 0) return 0;
    return double(amount) / double(scaleMax) * plotHeight * progress;
}

QRectF PlotGeometry::placeRect(double left, double top, double right, double bottom, bool rtl) const
{
    // Mirroring swaps the edges, so they are sorted again: in a width of 300, 10 to 20 becomes 280
    // to 290.
    const double l = placeX(left, rtl);
    const double r = placeX(right, rtl);
    return QRectF(QPointF(std::min(l, r), top), QPointF(std::max(l, r), bottom));
}

PlotGeometry plotGeometry(double width, double height, int count)
{
    PlotGeometry g;
    g.width = width;
    g.height = height;
    g.count = count;
    g.slot = count > 0 ? width / count : width;
    g.baseline = height - kBaselineGap;
    g.plotHeight = g.baseline - kTopRoom;
    // A slot holds two bars with a gap between them, centred by the inset. A 28-pixel slot gives
    // bars of 11 and an inset of 2; at 60 the bars stop at 24 and the inset grows to 5.
    g.barWidth = std::clamp((g.slot - 6) / 2, 2.0, 24.0);
    g.inset = (g.slot - (2 * g.barWidth + kBarGap)) / 2;
    return g;
}

double chartBarRadius(const QRectF& rect)
{
    return std::min(rect.height() / 2, 4.0);
}

QList<ChartBar> pointBars(const PlotGeometry& g, const server::RevenuePoint& point, int index, qint64 scaleMax,
                          double progress, bool rtl)
{
    QList<ChartBar> out;
    auto add = [&](ChartSeries series, double left, double right, double top, double bottom, bool rounded) {
        if (bottom - top <= 0) return;
        out.append({series, g.placeRect(left, top, right, bottom, rtl), rounded});
    };
    const qint64 s = point.subscriptions;
    const qint64 d = point.dailyEntries;
    const qint64 e = point.expenses;
    const double left = index * g.slot + g.inset;
    const double t = g.barWidth;
    const double y0 = g.baseline;
    const double ySub = y0 - g.heightOf(s, scaleMax, progress);
    const double yTop = y0 - g.heightOf(pointRevenue(point), scaleMax, progress);
    // Daily entries get their own piece only above 3 pixels, since the gap takes 2 of them. At
    // scale 1000 and plot height 154, 100 reaches 15.4 pixels and is split off; 10 reaches 1.5,
    // and a subscriptions bar below it gets the rounded top instead.
    const bool dailyApart = d >= 1 && ySub - yTop > 3;
    if (s > 0) add(ChartSeries::subscriptions, left, left + t, ySub, y0, !dailyApart);
    const double dailyBottom = s >= 1 ? ySub - kBarGap : y0;
    if (dailyApart) {
        add(ChartSeries::daily, left, left + t, yTop, dailyBottom, true);
    } else if (d > 0 && s == 0) {
        // With no subscriptions under it, even a thin daily bar is drawn, so small revenue stays
        // visible.
        add(ChartSeries::daily, left, left + t, yTop, y0, true);
    }
    if (e > 0) {
        add(ChartSeries::expenses, left + t + kBarGap, left + 2 * t + kBarGap, y0 - g.heightOf(e, scaleMax, progress),
            y0, true);
    }
    return out;
}

int chartLabelStep(int count)
{
    // Rounds up in whole numbers: 30 points give 35 / 6 = 5, so labels fall on 0, 5 and so on to
    // 25, and then on 29.
    return count > 12 ? (count + 5) / 6 : 1;
}

bool chartLabelDrawn(int index, int count)
{
    return index % chartLabelStep(count) == 0 || index == count - 1;
}

double keepLabelInside(double centre, double labelWidth, double width)
{
    // The upper bound is held at 0 because clamp needs ordered bounds; a label wider than the plot
    // then starts at the left edge.
    return std::clamp(centre - labelWidth / 2, 0.0, std::max(width - labelWidth, 0.0));
}

std::optional<int> topRevenueIndex(const QList<server::RevenuePoint>& points)
{
    std::optional<int> best;
    qint64 bestValue = 0;
    for (int i = 0; i < points.size(); ++i) {
        const qint64 v = pointRevenue(points[i]);
        if (v > bestValue) {
            bestValue = v;
            best = i;
        }
    }
    return best;
}

BarsScene barsScene(const BarsInput& in, QSizeF size, const ChartTextMetrics& metrics)
{
    BarsScene scene;
    const int n = int(in.points.size());
    if (n == 0) return scene;
    const PlotGeometry g = plotGeometry(size.width(), size.height(), n);
    for (int halves = 0; halves <= 2; ++halves) {
        // Progress is fixed at 1, so the grid stands still while the bars grow.
        scene.gridLines.append(g.baseline - g.heightOf(chartGridValue(in.scaleMax, halves), in.scaleMax, 1));
    }
    if (in.selected >= 0 && in.selected < n) {
        scene.highlight =
            g.placeRect(in.selected * g.slot, kHighlightTop, (in.selected + 1) * g.slot, g.baseline, in.rtl);
    }
    for (int i = 0; i < n; ++i) scene.bars.append(pointBars(g, in.points[i], i, in.scaleMax, in.progress, in.rtl));

    const std::optional<int> top = topRevenueIndex(in.points);
    // The exact comparison works because easeReveal returns exactly 1 at the end; before that the
    // label would float above a bar still growing.
    if (top && in.progress == 1.0 && in.amountLabel) {
        const qint64 value = pointRevenue(in.points[*top]);
        const QString text = in.amountLabel(value);
        const double w = metrics.width(text);
        const double centre = g.placeX(*top * g.slot + g.inset + g.barWidth / 2, in.rtl);
        const double bottom = g.baseline - g.heightOf(value, in.scaleMax, 1) - 2;
        scene.topLabel = ChartText{
            text, QRectF(keepLabelInside(centre, w, g.width), bottom - metrics.lineHeight, w, metrics.lineHeight)};
    }

    if (in.periodLabel) {
        const int k = chartLabelStep(n);
        const double maxWidth = std::max(k * g.slot, 24.0);
        for (int i = 0; i < n; ++i) {
            if (!chartLabelDrawn(i, n)) continue;
            const QString text = in.periodLabel(in.points[i].period);
            const double w = std::min(metrics.width(text), maxWidth);
            const double centre = g.placeX(i * g.slot + g.slot / 2, in.rtl);
            scene.periodLabels.append(
                {text, QRectF(keepLabelInside(centre, w, g.width), g.baseline + 6, w, metrics.lineHeight)});
        }
    }
    return scene;
}

QList<ChartText> axisLabels(qint64 scaleMax, bool rtl, QSizeF axisSize, const ChartTextMetrics& metrics,
                            const std::function<QString(qint64)>& amountLabel)
{
    QList<ChartText> out;
    // One slot is enough here: only the baseline and plot height are used, and they depend on the
    // height alone.
    const PlotGeometry g = plotGeometry(axisSize.width(), axisSize.height(), 1);
    const double room = axisSize.width() - 6;
    for (int halves = 0; halves <= 2; ++halves) {
        const qint64 value = chartGridValue(scaleMax, halves);
        const QString text = metrics.elide(amountLabel(value), room);
        const double w = std::min(metrics.width(text), room);
        const double y = g.baseline - g.heightOf(value, scaleMax, 1);
        const double x = rtl ? 6 : axisSize.width() - 6 - w;
        out.append({text, QRectF(x, y - metrics.lineHeight / 2, w, metrics.lineHeight)});
    }
    return out;
}

int chartTapIndex(double contentX, double contentWidth, int count, bool rtl)
{
    if (count <= 0 || contentWidth <= 0) return -1;
    const double x = rtl ? contentWidth - contentX : contentX;
    // At 300 pixels and 10 points, x = 95 gives 3; mirrored it is 205 and gives 6. The clamp
    // brings a tap on the far edge back to the last point, and runs before the cast so that int
    // gets a value in range.
    const double index = std::floor(x / (contentWidth / count));
    return int(std::clamp(index, 0.0, double(count - 1)));
}

std::optional<int> toggledSelection(std::optional<int> selected, int tapped)
{
    if (selected == tapped) return std::nullopt;
    return tapped;
}

double easeReveal(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    // The ends are returned exactly, not from the curve, because barsScene compares progress with
    // 1.0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return curve.valueForProgress(t);
}

QString compactAmount(qint64 minorUnits, const QString& currency, const frame::GymContext& ctx)
{
    const bool en = isEnglishContext(ctx);
    // The magnitude in unsigned arithmetic: the most negative amount has no positive twin.
    const quint64 magnitude = minorUnits < 0 ? quint64(0) - quint64(minorUnits) : quint64(minorUnits);
    quint64 scale = 1;
    for (int i = 0; i < frame::currencyInfoOf(currency).decimals; ++i) scale *= 10;
    const quint64 whole = magnitude / scale;
    const QString sign = minorUnits < 0 ? QStringLiteral("-") : QString();
    // whole · 10 / unit without the multiplication, which could wrap.
    auto shortForm = [&](quint64 unit, const frame::AppText& suffix) {
        // 1234 / 100 is 12 tenths, written 1.2; 1000 is 10 tenths, written 1 without the zero.
        // Cutting keeps 999999 at 999.9 thousand rather than rounding it up to 1000.
        const quint64 tenths = whole / (unit / 10);
        QString number = QString::number(tenths / 10);
        if (tenths % 10 != 0) number += QLatin1Char('.') + QString::number(tenths % 10);
        return ctx.localizeDigits(sign + number + suffix.pick(en));
    };
    if (whole > 999999) return shortForm(1000000, texts::millionSuffix);
    if (whole < 1000) return ctx.localizeDigits(sign + frame::formatCount(ctx, qint64(whole)));
    return shortForm(1000, texts::thousandSuffix);
}

QString chartPeriodLabel(const QString& period, server::ReportGranularity granularity, const frame::GymContext& ctx)
{
    const QList<std::optional<int>> parts = periodParts(period);
    switch (granularity) {
    case server::ReportGranularity::day:
        if (parts.size() < 3) return ctx.localizeDigits(period);
        // Going through the number drops the leading zero: "2024-03-07" gives 7.
        return ctx.localizeDigits(parts[2] ? QString::number(*parts[2]) : period);
    case server::ReportGranularity::month: {
        if (parts.size() < 2 || !parts[1]) return period;
        // Only the month name is shown, so an unreadable year is replaced by 2000 to get a valid
        // date.
        const QDate first(parts[0].value_or(2000), *parts[1], 1);
        if (!first.isValid()) return period;
        const QLocale locale(isEnglishContext(ctx) ? QStringLiteral("en") : QStringLiteral("ar"));
        return ctx.localizeDigits(locale.toString(first, QStringLiteral("MMM")));
    }
    case server::ReportGranularity::year:
        break;
    }
    return ctx.localizeDigits(period);
}

QString periodLabel(const QString& period, server::ReportGranularity granularity, const frame::GymContext& ctx)
{
    const QList<std::optional<int>> parts = periodParts(period);
    // Unlike the short label, this one shows nothing taken from a partly readable period: the text
    // comes back unchanged, as does a day that does not exist, such as 2024-02-30.
    if (std::any_of(parts.begin(), parts.end(), [](const std::optional<int>& p) { return !p; })) return period;
    switch (granularity) {
    case server::ReportGranularity::year:
        return ctx.localizeDigits(period);
    case server::ReportGranularity::month:
        if (parts.size() >= 2 && QDate(*parts[0], *parts[1], 1).isValid()) {
            return ctx.formatMonthYear(*parts[0], *parts[1]);
        }
        break;
    case server::ReportGranularity::day:
        if (parts.size() >= 3 && QDate(*parts[0], *parts[1], *parts[2]).isValid()) {
            return ctx.formatCalendarDate(QDate(*parts[0], *parts[1], *parts[2]));
        }
        break;
    }
    return period;
}

}  // namespace korvane::accountsviews
