#pragma once
// The revenue chart's arithmetic: the scale, where every slot, bar and label goes, what
// a tap picks, and the short texts it writes. The painters only draw what this gives.
#include "app/frame/gym_context.h"
#include "app/server/report_models.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::accountsviews {

inline constexpr double kChartAxisWidth = 48;
inline constexpr double kChartHeight = 200;
inline constexpr double kChartMinSlotWidth = 28;

// Subscriptions plus daily entries, held at the 64-bit limits instead of wrapping.
qint64 pointRevenue(const server::RevenuePoint& point);
// The amount the top of the plot stands for: the largest revenue or expense rounded up
// to a half power of ten; 1 when nothing is above zero.
qint64 chartScaleMax(const QList<server::RevenuePoint>& points);
// round(halves / 2 · max), halves away from zero: the grid lines at 0, ½ and 1.
qint64 chartGridValue(qint64 scaleMax, int halves);

// The plot beside the 48-pixel axis: at least 28 pixels a slot, scrolling sideways when
// that is wider than the room left.
struct ChartLayout {
    double viewportWidth = 0;
    double contentWidth = 0;
    bool scrolls = false;
};
ChartLayout chartLayout(double availableWidth, int pointCount);

struct PlotGeometry {
    double width = 0;
    double height = 0;
    int count = 0;
    double slot = 0;        // g
    double baseline = 0;    // y0
    double plotHeight = 0;  // v
    double barWidth = 0;    // t
    double inset = 0;       // a
    // How far an amount reaches up from the baseline at reveal progress r.
    double heightOf(qint64 amount, qint64 scaleMax, double progress) const;
    // x as drawn: mirrored in a right-to-left layout.
    double placeX(double x, bool rtl) const { return rtl ? width - x : x; }
    QRectF placeRect(double left, double top, double right, double bottom, bool rtl) const;
};
PlotGeometry plotGeometry(double width, double height, int count);

enum class ChartSeries { subscriptions, daily, expenses };
struct ChartBar {
    ChartSeries series = ChartSeries::subscriptions;
    QRectF rect;
    bool rounded = false;  // top corners, radius half the height at most 4
    bool operator==(const ChartBar&) const = default;
};
double chartBarRadius(const QRectF& rect);
// The bars of point `index`, in drawing order; none of zero or negative height.
QList<ChartBar> pointBars(const PlotGeometry& g, const server::RevenuePoint& point, int index, qint64 scaleMax,
                          double progress, bool rtl);

// Every k-th period gets a label (k = ceil(n / 6) above 12 points), and the last one.
int chartLabelStep(int count);
bool chartLabelDrawn(int index, int count);
// The left edge of a label centred on `centre`, kept inside [0, width − labelWidth].
double keepLabelInside(double centre, double labelWidth, double width);

// The first point with the largest revenue above zero.
std::optional<int> topRevenueIndex(const QList<server::RevenuePoint>& points);

// Text as the painters lay it out: width of a one-line text, its line height, and
// eliding to a width.
struct ChartTextMetrics {
    std::function<double(const QString&)> width;
    std::function<QString(const QString&, double)> elide;
    double lineHeight = 0;
};
struct ChartText {
    QString text;
    QRectF rect;
    bool operator==(const ChartText&) const = default;
};

struct BarsInput {
    QList<server::RevenuePoint> points;
    qint64 scaleMax = 1;
    double progress = 1;  // eased
    bool rtl = false;
    int selected = -1;
    std::function<QString(const QString&)> periodLabel;
    std::function<QString(qint64)> amountLabel;
};
struct BarsScene {
    QList<double> gridLines;  // y of each line, across the whole width
    std::optional<QRectF> highlight;
    QList<ChartBar> bars;
    std::optional<ChartText> topLabel;
    QList<ChartText> periodLabels;
};
BarsScene barsScene(const BarsInput& in, QSizeF size, const ChartTextMetrics& metrics);

// The three amount labels, elided to the axis width less 6, beside their grid lines.
QList<ChartText> axisLabels(qint64 scaleMax, bool rtl, QSizeF axisSize, const ChartTextMetrics& metrics,
                            const std::function<QString(qint64)>& amountLabel);

// The point under a tap at content x; mirrored in a right-to-left layout.
int chartTapIndex(double contentX, double contentWidth, int count, bool rtl);
// Tapping the selected point clears the selection; any other point becomes it.
std::optional<int> toggledSelection(std::optional<int> selected, int tapped);

// The reveal's easing: a cubic curve through (0.2, 0) and (0, 1).
double easeReveal(double t);

// Whole units in short form: 999, 1.2K, 3M ("ألف", "مليون" in Arabic); tenths are cut.
QString compactAmount(qint64 minorUnits, const QString& currency, const frame::GymContext& ctx);
// The short label under a slot: the day, the short month name, or the year.
QString chartPeriodLabel(const QString& period, server::ReportGranularity granularity, const frame::GymContext& ctx);
// The full label of the selection line and the table.
QString periodLabel(const QString& period, server::ReportGranularity granularity, const frame::GymContext& ctx);

}  // namespace korvane::accountsviews
