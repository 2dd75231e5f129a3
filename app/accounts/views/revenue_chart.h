#pragma once
// The revenue card: its state (chart or table, the selected point, the reveal), the
// texts and table rows it shows, and the two painters of the chart.
#include "app/accounts/views/chart_geometry.h"
#include "app/frame/gym_context.h"
#include "app/server/report_models.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace korvane::accountsviews {

// What both painters draw from: the points, their scale and how amounts and periods read.
struct ChartSeriesData {
    QList<server::RevenuePoint> points;
    server::ReportGranularity granularity = server::ReportGranularity::day;
    qint64 scaleMax = 1;
    QString currency;
    frame::GymContext ctx{QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC")};
    bool operator==(const ChartSeriesData&) const = default;
};

// The selection line under the chart: the period, then the three amounts.
QString revenueSelectionLine(const server::RevenuePoint& point, server::ReportGranularity granularity,
                             const QString& currency, const frame::GymContext& ctx);
// True when there is nothing to draw: no points, or none that moved any money.
bool revenueSeriesEmpty(const QList<server::RevenuePoint>& points);

class RevenueChartModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Follows the app language and the gym's digits.
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY contextChanged)
    // A server::RevenueReport.
    Q_PROPERTY(QVariant report READ reportValue WRITE setReportValue NOTIFY reportChanged)
    // The report currency; the report's own when empty.
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY reportChanged)
    Q_PROPERTY(QVariant series READ seriesValue NOTIFY seriesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY reportChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY reportChanged)
    Q_PROPERTY(bool showTable READ showTable NOTIFY stateChanged)
    Q_PROPERTY(int selected READ selected NOTIFY stateChanged)  // -1 for none
    Q_PROPERTY(QString selectionLine READ selectionLine NOTIFY stateChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY stateChanged)
    Q_PROPERTY(QString toggleIcon READ toggleIcon NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY contextChanged)
    // The reveal: raw animation value and the eased progress the bars are drawn at.
    Q_PROPERTY(double reveal READ reveal NOTIFY revealChanged)
    Q_PROPERTY(double progress READ progress NOTIFY revealChanged)
    Q_PROPERTY(bool revealStarted READ revealStarted NOTIFY revealChanged)
    // The table: {period, subscriptions, daily, expenses, net, negative} per point, and
    // each column's width in `tableFont` (period first).
    Q_PROPERTY(QVariantList tableRows READ tableRows NOTIFY seriesChanged)
    Q_PROPERTY(QFont tableFont READ tableFont WRITE setTableFont NOTIFY tableFontChanged)
    Q_PROPERTY(QVariantList tableColumnWidths READ tableColumnWidths NOTIFY tableLayoutChanged)
public:
    static constexpr double kTableCellPadding = 12;

    explicit RevenueChartModel(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContext(frame::GymContext ctx);
    void setReport(const server::RevenueReport& report);
    const server::RevenueReport& report() const { return report_; }
    QVariant reportValue() const { return QVariant::fromValue(report_); }
    void setReportValue(const QVariant& value);
    QString currency() const { return currency_; }
    void setCurrency(const QString& currency);
    const ChartSeriesData& series() const { return series_; }
    QVariant seriesValue() const { return QVariant::fromValue(series_); }

    bool empty() const { return revenueSeriesEmpty(report_.points); }
    int pointCount() const { return int(report_.points.size()); }
    bool showTable() const { return showTable_; }
    int selected() const { return selected_.value_or(-1); }
    QString selectionLine() const;
    QString toggleText() const;
    QString toggleIcon() const;
    QVariantMap texts() const;
    double reveal() const { return reveal_; }
    double progress() const { return easeReveal(reveal_); }
    bool revealStarted() const { return revealStarted_; }
    QVariantList tableRows() const;
    QFont tableFont() const { return tableFont_; }
    void setTableFont(const QFont& font);
    QVariantList tableColumnWidths() const;

    Q_INVOKABLE void toggleTable();
    // A tap at x in the plot's content of `contentWidth`.
    Q_INVOKABLE void tap(double contentX, double contentWidth, bool rightToLeft);
    // The plot's width and scrolling for the card's available width.
    Q_INVOKABLE QVariantMap layoutFor(double availableWidth) const;
    // The chart's first showing: bars grow from the baseline.
    Q_INVOKABLE void startReveal();
    // Holds the reveal at a value (tests and still renders).
    void setReveal(double value);

signals:
    void contextChanged();
    void reportChanged();
    void seriesChanged();
    void stateChanged();
    void revealChanged();
    // The column widths follow the font, the rows and the language.
    void tableLayoutChanged();
    void tableFontChanged();

private:
    void rebuildSeries();
    void restartReveal();
    bool english() const { return series_.ctx.locale() == QLatin1String("en"); }
    QString effectiveCurrency() const;

    QObject* app_ = nullptr;
    server::RevenueReport report_;
    QString currency_;
    ChartSeriesData series_;
    bool showTable_ = false;
    std::optional<int> selected_;
    double reveal_ = 1;
    bool revealStarted_ = false;
    QVariantAnimation animation_;
    QFont tableFont_;
    // Every cell of the table reads the widths; formatting every point's dates and amounts
    // again per read made a long series take seconds. Cleared before anyone hears a change.
    mutable std::optional<QVariantList> tableWidthsCache_;
};

// The amount axis: three compact labels beside the grid lines.
class ChartAxisPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant series READ series WRITE setSeries NOTIFY inputsChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY inputsChanged)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont NOTIFY inputsChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY inputsChanged)
public:
    explicit ChartAxisPainter(QQuickItem* parent = nullptr);
    QVariant series() const { return QVariant::fromValue(series_); }
    void setSeries(const QVariant& v);
    bool rightToLeft() const { return rtl_; }
    void setRightToLeft(bool rtl);
    QFont labelFont() const { return font_; }
    void setLabelFont(const QFont& f);
    QColor labelColor() const { return color_; }
    void setLabelColor(const QColor& c);
    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    ChartSeriesData series_;
    bool rtl_ = false;
    QFont font_;
    QColor color_;
};

// The bars, grid, highlight and labels. It is as wide as the visible part of the plot
// and paints the content from `contentX` on, so a long series never needs a texture of
// its whole width.
class RevenueBarsPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant series READ series WRITE setSeries NOTIFY inputsChanged)
    Q_PROPERTY(double progress MEMBER progress_ WRITE setProgress NOTIFY inputsChanged)
    Q_PROPERTY(bool rightToLeft MEMBER rtl_ WRITE setRightToLeft NOTIFY inputsChanged)
    Q_PROPERTY(int selected MEMBER selected_ WRITE setSelected NOTIFY inputsChanged)
    Q_PROPERTY(double contentX MEMBER contentX_ WRITE setContentX NOTIFY inputsChanged)
    Q_PROPERTY(double contentWidth MEMBER contentWidth_ WRITE setContentWidth NOTIFY inputsChanged)
    Q_PROPERTY(QColor subscriptionsColor MEMBER subscriptionsColor_ WRITE setSubscriptionsColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor dailyColor MEMBER dailyColor_ WRITE setDailyColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor expensesColor MEMBER expensesColor_ WRITE setExpensesColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor gridColor MEMBER gridColor_ WRITE setGridColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor highlightColor MEMBER highlightColor_ WRITE setHighlightColor NOTIFY inputsChanged)
    Q_PROPERTY(QFont labelFont MEMBER font_ WRITE setLabelFont NOTIFY inputsChanged)
    Q_PROPERTY(QColor labelColor MEMBER labelColor_ WRITE setLabelColor NOTIFY inputsChanged)
public:
    explicit RevenueBarsPainter(QQuickItem* parent = nullptr);
    QVariant series() const { return QVariant::fromValue(series_); }
    void setSeries(const QVariant& v);
    void setProgress(double v) { change(progress_, v); }
    void setRightToLeft(bool v) { change(rtl_, v); }
    void setSelected(int v) { change(selected_, v); }
    void setContentX(double v) { change(contentX_, v); }
    void setContentWidth(double v) { change(contentWidth_, v); }
    void setSubscriptionsColor(const QColor& v) { change(subscriptionsColor_, v); }
    void setDailyColor(const QColor& v) { change(dailyColor_, v); }
    void setExpensesColor(const QColor& v) { change(expensesColor_, v); }
    void setGridColor(const QColor& v) { change(gridColor_, v); }
    void setHighlightColor(const QColor& v) { change(highlightColor_, v); }
    void setLabelFont(const QFont& v) { change(font_, v); }
    void setLabelColor(const QColor& v) { change(labelColor_, v); }
    // The scene in content coordinates, as painted.
    BarsScene scene() const;
    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    template <typename T>
    void change(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        emit inputsChanged();
        update();
    }
    ChartSeriesData series_;
    double progress_ = 1;
    bool rtl_ = false;
    int selected_ = -1;
    double contentX_ = 0;
    double contentWidth_ = 0;
    QColor subscriptionsColor_, dailyColor_, expensesColor_, gridColor_, highlightColor_, labelColor_;
    QFont font_;
};

// Text metrics of a font, as the painters lay out their labels.
ChartTextMetrics chartTextMetrics(const QFont& font);

}  // namespace korvane::accountsviews

Q_DECLARE_METATYPE(korvane::server::RevenueReport)
Q_DECLARE_METATYPE(korvane::accountsviews::ChartSeriesData)
