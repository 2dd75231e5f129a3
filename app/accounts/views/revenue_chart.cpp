/*
 * Holds the state behind a revenue card and paints its bars and amount axis. RevenueChartModel
 * copies each new report or currency into one ChartSeriesData, and its signals make views read the
 * derived texts, rows and widths again. Both painters take that struct as a QVariant, pass it to
 * the chart geometry functions and draw the rectangles and labels that come back. The struct
 * repeats data from the report, so it has to be rebuilt before a change is announced.
 */
#include "app/accounts/views/revenue_chart.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane::accountsviews {

namespace {

constexpr int kRevealMs = 200;

// The sides stop `radius` below the top and a curve bends around each corner. A 20 by 50 bar at
// the origin with radius 4 runs (0,50), (0,4), (4,0), (16,0), (20,4), (20,50). The radius must not
// exceed half the width, or the top edge would run backwards.
QPainterPath topRoundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// The lambda owns a copy of the series, so it stays valid after `s` is gone. QList is implicitly
// shared, so the points themselves are not duplicated.
std::function<QString(qint64)> amountLabelOf(const ChartSeriesData& s)
{
    return [s](qint64 v) { return compactAmount(v, s.currency, s.ctx); };
}

}  // namespace

QString revenueSelectionLine(const server::RevenuePoint& point, server::ReportGranularity granularity,
                             const QString& currency, const frame::GymContext& ctx)
{
    const bool en = ctx.locale() == QLatin1String("en");
    return periodLabel(point.period, granularity, ctx) + texts::selectionSubscriptions.pick(en)
           + ctx.formatMoney(point.subscriptions, currency) + texts::selectionDaily.pick(en)
           + ctx.formatMoney(point.dailyEntries, currency) + texts::selectionExpenses.pick(en)
           + ctx.formatMoney(point.expenses, currency);
}

// An empty list also gives true, since all_of holds on it. Net is not consulted: 500 in and 500
// out nets to zero but still counts as movement.
bool revenueSeriesEmpty(const QList<server::RevenuePoint>& points)
{
    return std::all_of(points.begin(), points.end(), [](const server::RevenuePoint& p) {
        return p.subscriptions == 0 && p.dailyEntries == 0 && p.expenses == 0;
    });
}

// Both functions capture the metrics by value, so the result may outlive `font`.
ChartTextMetrics chartTextMetrics(const QFont& font)
{
    const QFontMetricsF fm(font);
    return {.width = [fm](const QString& t) { return fm.horizontalAdvance(t); },
            .elide = [fm](const QString& t, double w) { return fm.elidedText(t, Qt::ElideRight, w); },
            .lineHeight = fm.height()};
}

// ---- RevenueChartModel ----

RevenueChartModel::RevenueChartModel(QObject* parent) : QObject(parent)
{
    // The animation value stays raw because progress() applies the easing; a curve set here would
    // ease the bars twice.
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        reveal_ = v.toDouble();
        emit revealChanged();
    });
    // Connected before any view, so the caches are gone before a view reads again.
    for (auto signal : {&RevenueChartModel::tableFontChanged, &RevenueChartModel::seriesChanged,
                        &RevenueChartModel::contextChanged}) {
        connect(this, signal, this, [this] { tableWidthsCache_.reset(); });
        // Connected after the reset, since Qt runs the slots of one signal in connection order. A
        // listener that reads the widths on tableLayoutChanged therefore gets fresh ones.
        connect(this, signal, this, &RevenueChartModel::tableLayoutChanged);
    }
}

void RevenueChartModel::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    auto follow = [this, c] { setContext(c->read(frame::gymContextProvider).value()); };
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, follow);
    }
    // Takes over the present context at once instead of waiting for the first change.
    follow();
}

// Points, scale and currency don't depend on the context, so no rebuild is needed. Three signals
// go out because formatted text is exposed under each of them, such as texts, tableRows and
// selectionLine.
void RevenueChartModel::setContext(frame::GymContext ctx)
{
    if (series_.ctx == ctx) return;
    series_.ctx = std::move(ctx);
    emit contextChanged();
    emit seriesChanged();
    emit stateChanged();
}

// An equal report returns early, which keeps the selection and doesn't replay the reveal. The
// selection is cleared before the first signal, so no listener sees an old index against new
// points.
void RevenueChartModel::setReport(const server::RevenueReport& report)
{
    if (report == report_) return;
    report_ = report;
    // Another period or currency: the old selection means nothing in the new series.
    selected_.reset();
    rebuildSeries();
    emit reportChanged();
    emit stateChanged();
    // Before the first showing nothing is replayed here; startReveal() does that later.
    if (revealStarted_) restartReveal();
}

// A value of another type, or an invalid one, leaves the current report in place.
void RevenueChartModel::setReportValue(const QVariant& value)
{
    if (value.canConvert<server::RevenueReport>()) setReport(value.value<server::RevenueReport>());
}

// The points stay the same and no amounts are converted, so the selection and the reveal are kept,
// unlike in setReport.
void RevenueChartModel::setCurrency(const QString& currency)
{
    if (currency_ == currency) return;
    currency_ = currency;
    rebuildSeries();
    emit reportChanged();
    emit stateChanged();
}

// With currency_ "USD" and a report in "EUR" this gives "USD"; clearing currency_ brings back
// "EUR".
QString RevenueChartModel::effectiveCurrency() const
{
    return currency_.isEmpty() ? report_.currency.value_or(QString()) : currency_;
}

// Call after changing report_ or currency_. It leaves ctx alone, and signals only once the copied
// fields agree, because listeners may read the series right away.
void RevenueChartModel::rebuildSeries()
{
    series_.points = report_.points;
    series_.granularity = report_.granularity;
    series_.scaleMax = chartScaleMax(report_.points);
    series_.currency = effectiveCurrency();
    emit seriesChanged();
}

QString RevenueChartModel::selectionLine() const
{
    if (!selected_ || *selected_ >= report_.points.size()) return {};
    return revenueSelectionLine(report_.points[*selected_], report_.granularity, effectiveCurrency(), series_.ctx);
}

// Names the view that a toggle would lead to, not the one on show; toggleIcon() follows the same
// rule.
QString RevenueChartModel::toggleText() const
{
    return (showTable_ ? texts::showAsChart : texts::showAsTable).pick(english());
}

QString RevenueChartModel::toggleIcon() const
{
    return showTable_ ? QStringLiteral("bar-chart") : QStringLiteral("table");
}

// The keys from "period" to "net" are shared with tableRows(). tableColumnWidths() looks up
// headings and cells by the same names, so a key must be renamed in all three places.
QVariantMap RevenueChartModel::texts() const
{
    const bool en = english();
    return {{"title", texts::revenueTitle.pick(en)},
            {"empty", texts::noMoneyMoved.pick(en)},
            {"description", texts::chartDescription.pick(en)},
            {"subscriptions", texts::seriesSubscriptions.pick(en)},
            {"daily", texts::seriesDaily.pick(en)},
            {"expenses", texts::seriesExpenses.pick(en)},
            {"period", texts::columnPeriod.pick(en)},
            {"net", texts::columnNet.pick(en)}};
}

// Formats the whole table on every call. "net" comes from the point as it stands, and "negative"
// spares the view from parsing formatted money.
QVariantList RevenueChartModel::tableRows() const
{
    QVariantList out;
    const QString cur = effectiveCurrency();
    const frame::GymContext& ctx = series_.ctx;
    for (const server::RevenuePoint& p : report_.points) {
        out.append(QVariantMap{{"period", periodLabel(p.period, report_.granularity, ctx)},
                               {"subscriptions", ctx.formatMoney(p.subscriptions, cur)},
                               {"daily", ctx.formatMoney(p.dailyEntries, cur)},
                               {"expenses", ctx.formatMoney(p.expenses, cur)},
                               {"net", ctx.formatMoney(p.net, cur)},
                               {"negative", p.net < 0}});
    }
    return out;
}

void RevenueChartModel::setTableFont(const QFont& font)
{
    if (tableFont_ == font) return;
    tableFont_ = font;
    emit tableFontChanged();
}

QVariantList RevenueChartModel::tableColumnWidths() const
{
    if (tableWidthsCache_) return *tableWidthsCache_;
    const QFontMetricsF fm(tableFont_);
    const QVariantMap t = texts();
    const QStringList keys{"period", "subscriptions", "daily", "expenses", "net"};
    QList<double> widths;
    // Headings set the minimum width, so a table without rows still gets its columns.
    for (const QString& key : keys) widths.append(fm.horizontalAdvance(t.value(key).toString()));
    for (const QVariant& row : tableRows()) {
        const QVariantMap r = row.toMap();
        for (int i = 0; i < keys.size(); ++i)
            widths[i] = std::max(widths[i], fm.horizontalAdvance(r[keys[i]].toString()));
    }
    QVariantList out;
    // Rounding up keeps a fraction of a pixel from cutting the text, and the padding counts for
    // both sides: a widest cell of 61.3 gives 62 + 24 = 86.
    for (double w : widths) out.append(std::ceil(w) + 2 * kTableCellPadding);
    tableWidthsCache_ = out;
    return out;
}

void RevenueChartModel::toggleTable()
{
    showTable_ = !showTable_;
    emit stateChanged();
}

void RevenueChartModel::tap(double contentX, double contentWidth, bool rightToLeft)
{
    const int index = chartTapIndex(contentX, contentWidth, pointCount(), rightToLeft);
    // A negative index means no point was hit, and the selection stays.
    if (index < 0) return;
    selected_ = toggledSelection(selected_, index);
    emit stateChanged();
}

// An invokable has no notify signal, so a QML binding must also read pointCount to follow a new
// report.
QVariantMap RevenueChartModel::layoutFor(double availableWidth) const
{
    const ChartLayout l = chartLayout(availableWidth, pointCount());
    return {{"viewportWidth", l.viewportWidth}, {"contentWidth", l.contentWidth}, {"scrolls", l.scrolls}};
}

void RevenueChartModel::startReveal()
{
    if (revealStarted_) return;
    // Set before restartReveal(), whose revealChanged also announces this flag. From here on,
    // setReport replays the reveal.
    revealStarted_ = true;
    restartReveal();
}

void RevenueChartModel::restartReveal()
{
    // Stopped first so that a running animation can't overwrite the value set below. A duration of
    // zero or less shows the full bars at once.
    animation_.stop();
    const int ms = frame::Theme::instance()->motionDuration(kRevealMs);
    reveal_ = ms > 0 ? 0.0 : 1.0;
    emit revealChanged();
    if (ms <= 0) return;
    animation_.setDuration(ms);
    animation_.start();
}

// Out-of-range values are clamped, so 1.4 gives 1. revealStarted_ is untouched, so a first
// startReveal() still plays.
void RevenueChartModel::setReveal(double value)
{
    animation_.stop();
    reveal_ = std::clamp(value, 0.0, 1.0);
    emit revealChanged();
}

// ---- ChartAxisPainter ----

ChartAxisPainter::ChartAxisPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ChartAxisPainter::setSeries(const QVariant& v)
{
    const ChartSeriesData s = v.value<ChartSeriesData>();
    // Only the scale and how amounts read move the axis.
    if (s.scaleMax == series_.scaleMax && s.currency == series_.currency && s.ctx == series_.ctx) return;
    series_ = s;
    emit inputsChanged();
    update();
}

void ChartAxisPainter::setRightToLeft(bool rtl)
{
    if (rtl_ == rtl) return;
    rtl_ = rtl;
    emit inputsChanged();
    update();
}

void ChartAxisPainter::setLabelFont(const QFont& f)
{
    if (font_ == f) return;
    font_ = f;
    emit inputsChanged();
    update();
}

void ChartAxisPainter::setLabelColor(const QColor& c)
{
    if (color_ == c) return;
    color_ = c;
    emit inputsChanged();
    update();
}

// Labels are measured and drawn with the same font_, so the laid-out rectangles match the text.
void ChartAxisPainter::paint(QPainter* painter)
{
    painter->setFont(font_);
    painter->setPen(color_);
    for (const ChartText& label :
         axisLabels(series_.scaleMax, rtl_, size(), chartTextMetrics(font_), amountLabelOf(series_))) {
        painter->drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label.text);
    }
}

// ---- RevenueBarsPainter ----

RevenueBarsPainter::RevenueBarsPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RevenueBarsPainter::setSeries(const QVariant& v)
{
    change(series_, v.value<ChartSeriesData>());
}

BarsScene RevenueBarsPainter::scene() const
{
    const ChartSeriesData& s = series_;
    BarsInput in{.points = s.points,
                 .scaleMax = s.scaleMax,
                 .progress = progress_,
                 .rtl = rtl_,
                 .selected = selected_,
                 .periodLabel = [s](const QString& p) { return chartPeriodLabel(p, s.granularity, s.ctx); },
                 .amountLabel = amountLabelOf(s)};
    // The content is at least as wide as the item: with a width of 320, a contentWidth_ of 0 gives
    // 320 and one of 900 gives 900.
    const double content = std::max(contentWidth_, width());
    return barsScene(in, QSizeF(content, height()), chartTextMetrics(font_));
}

void RevenueBarsPainter::paint(QPainter* painter)
{
    if (series_.points.isEmpty()) return;
    const BarsScene sc = scene();
    // The visible window in content coordinates. With contentX_ 300 and width 200 it covers 300 to
    // 500, and the translation puts content x 350 at item x 50. Drawing order matters below: grid,
    // highlight, bars, then labels on top.
    const QRectF visible(contentX_, 0, width(), height());
    painter->translate(-contentX_, 0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(gridColor_, 1));
    for (double y : sc.gridLines) painter->drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
    painter->setPen(Qt::NoPen);
    if (sc.highlight && sc.highlight->intersects(visible)) painter->fillRect(*sc.highlight, highlightColor_);
    for (const ChartBar& bar : sc.bars) {
        // Skips bars scrolled out of view, and bars of zero height too, since an empty QRectF
        // intersects nothing.
        if (!bar.rect.intersects(visible)) continue;
        const QColor color = bar.series == ChartSeries::subscriptions ? subscriptionsColor_
                             : bar.series == ChartSeries::daily       ? dailyColor_
                                                                      : expensesColor_;
        if (bar.rounded) {
            painter->fillPath(topRoundedRect(bar.rect, chartBarRadius(bar.rect)), color);
        } else {
            painter->fillRect(bar.rect, color);
        }
    }
    painter->setFont(font_);
    painter->setPen(labelColor_);
    auto drawLabel = [&](const ChartText& label) {
        if (label.rect.intersects(visible))
            painter->drawText(label.rect, Qt::AlignLeft | Qt::TextSingleLine, label.text);
    };
    if (sc.topLabel) drawLabel(*sc.topLabel);
    for (const ChartText& label : sc.periodLabels) drawLabel(label);
}

}  // namespace korvane::accountsviews
