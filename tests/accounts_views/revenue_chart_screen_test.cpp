// The revenue card and the period picker in a window: the chart mirrored in Arabic
// (one PNG per direction), taps, the reveal, a long series, the table, and the range
// picker opened from the chips.
#include "app/accounts/data/report_period.h"
#include "app/accounts/views/revenue_chart.h"
#include "app/frame/device_settings.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/date_range_pick.h"
#include "app/frame/views/layout_direction.h"
#include "app/frame/views/theme.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <ostream>

#include "support/qstring_print.h"

namespace korvane::accountsviews {
namespace {

using frame::Theme;
using server::RevenuePoint;
using test::await;
using test::spinUntil;

// 14 March 2026 in the gym's zone (UTC).
const QDate kToday(2026, 3, 14);

// An app container in one language, its device clock fixed on kToday.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> c;
    std::unique_ptr<frame::AppScope> scope;

    explicit Desk(bool arabic)
    {
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
            frame::overrideWith(accounts::deviceClockProvider, [](frame::ProviderContainer&) {
                return std::make_unique<accounts::DeviceClock>([] { return QDateTime(kToday, QTime(10, 0), Qt::UTC); });
            })});
        await(c->read(frame::localeProvider).setLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        scope = std::make_unique<frame::AppScope>(*c);
        Theme::instance()->apply(frame::Brightness::light, arabic, false);
    }
    frame::GymContext context() const { return c->read(frame::gymContextProvider).value(); }
};

// A QML item of the given text in a window that follows the theme's direction.
struct Page {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* item = nullptr;
    QString errors;

    Page(Desk& desk, const QByteArray& itemQml, int width = 360, int height = 520)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Korvane.Frame\nimport Korvane.Accounts\n"
            "Window { width: "
                + QByteArray::number(width) + "; height: " + QByteArray::number(height)
                + "; color: Theme.colors.background; property alias item: it\n" + itemQml + " }",
            QUrl(QStringLiteral("qrc:/accounts-views-test.qml")));
        root.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        frame::followThemeDirection(*window, engine);
        item = root->property("item").value<QQuickItem*>();
        item->setProperty("app", QVariant::fromValue(static_cast<QObject*>(desk.scope.get())));
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(window->contentItem(), QString::fromLatin1(name));
    }
    bool shows(const char* name) const
    {
        QQuickItem* i = find(name);
        return i && i->isVisible();
    }
    void pressAt(QQuickItem* target, QPointF local)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
};

const QByteArray kChartItem = "RevenueChart { id: it; x: 0; y: 0; width: parent.width }";

server::RevenueReport fourDays()
{
    server::RevenueReport r;
    r.currency = QStringLiteral("SYP");
    r.granularity = server::ReportGranularity::day;
    r.points = {RevenuePoint{QStringLiteral("2026-03-01"), 8000, 2000, 1000, 9000},
                RevenuePoint{QStringLiteral("2026-03-02"), 3000, 0, 6000, -3000},
                RevenuePoint{QStringLiteral("2026-03-03"), 0, 500, 0, 500},
                RevenuePoint{QStringLiteral("2026-03-04"), 12000, 1000, 4000, 9000}};
    return r;
}

struct ChartPage : Page {
    RevenueChartModel* model = nullptr;
    ChartPage(Desk& desk, const server::RevenueReport& report, int width = 360) : Page(desk, kChartItem, width)
    {
        if (!item) return;
        item->setProperty("report", QVariant::fromValue(report));
        model = item->property("model").value<RevenueChartModel*>();
    }
    RevenueBarsPainter* bars() const { return qobject_cast<RevenueBarsPainter*>(find("revenue-bars")); }
};

// Whether a pixel is one of the three series colours.
bool seriesPixel(QRgb p)
{
    const frame::AppColors& c = Theme::instance()->colors();
    for (const QColor& s : {c.text, c.textSecondary, c.textMuted}) {
        if (std::abs(qRed(p) - s.red()) + std::abs(qGreen(p) - s.green()) + std::abs(qBlue(p) - s.blue()) < 12)
            return true;
    }
    return false;
}

// The plot in each direction, saved as a PNG: in Arabic the axis is at the right and
// the bars are the English ones mirrored, pixel for pixel within antialiasing.
TEST(AccountsRevenueChart, MirroredInArabic)
{
    Theme::instance()->setReduceMotion(true);
    struct Shot {
        QImage image;
        QRectF plot, axis;
    };
    Shot shots[2];
    for (bool arabic : {false, true}) {
        Desk desk(arabic);
        ChartPage page(desk, fourDays());
        ASSERT_TRUE(page.model) << page.errors.toStdString();
        ASSERT_TRUE(page.show());
        ASSERT_TRUE(spinUntil([&] { return page.model->progress() == 1.0; }, 2000));
        test::spinFor(100);
        QQuickItem* plot = page.find("revenue-plot");
        QQuickItem* axis = page.find("revenue-axis");
        Shot& shot = shots[arabic ? 1 : 0];
        shot.image = page.window->grabWindow();
        shot.plot = plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height()));
        shot.axis = axis->mapRectToScene(QRectF(0, 0, axis->width(), axis->height()));
        const QString file = QDir::temp().filePath(arabic ? QStringLiteral("korvane-revenue-chart-ar.png")
                                                          : QStringLiteral("korvane-revenue-chart-en.png"));
        ASSERT_TRUE(shot.image.save(file));
        std::cout << "rendered " << file.toStdString() << "\n";
    }
    Theme::instance()->setReduceMotion(false);
    const Shot& en = shots[0];
    const Shot& ar = shots[1];
    ASSERT_EQ(en.plot.width(), 280);  // four slots of 70
    ASSERT_EQ(ar.plot.width(), 280);
    EXPECT_LT(en.axis.left(), en.plot.left());
    EXPECT_GT(ar.axis.left(), ar.plot.left());
    EXPECT_EQ(en.plot.left() + ar.plot.right(), 360);  // the plot's extent mirrors too

    // Between the top of the tallest bar and the baseline there are only bars and grid.
    const qreal dpr = en.image.devicePixelRatio();
    int painted = 0;
    int mismatched = 0;
    for (int y = 22; y < 176; ++y) {
        for (int j = 0; j < 280; ++j) {
            const bool a = seriesPixel(en.image.pixel(int((en.plot.left() + j) * dpr), int((en.plot.top() + y) * dpr)));
            const bool b =
                seriesPixel(ar.image.pixel(int((ar.plot.left() + 279 - j) * dpr), int((ar.plot.top() + y) * dpr)));
            painted += a ? 1 : 0;
            mismatched += a != b ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 4000);
    EXPECT_LT(mismatched, painted / 50) << painted << " painted";
}

// A tap picks the slot under it: at the right edge the first point in Arabic and the
// last in English; tapping it again clears the selection.
TEST(AccountsRevenueChart, TapSelectsTheSlotInTheReadingDirection)
{
    struct Case {
        bool arabic;
        bool rightEdge;
        int index;
    };
    const std::vector<Case> cases = {{true, true, 0}, {true, false, 3}, {false, true, 3}, {false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.arabic ? "ar" : "en") << (c.rightEdge ? " right" : " left"));
        Desk desk(c.arabic);
        ChartPage page(desk, fourDays());
        ASSERT_TRUE(page.model) << page.errors.toStdString();
        ASSERT_TRUE(page.show());
        QQuickItem* plot = page.find("revenue-plot");
        const QPointF at(c.rightEdge ? plot->width() - 2 : 2, 100);
        page.pressAt(plot, at);
        EXPECT_EQ(page.model->selected(), c.index);
        EXPECT_EQ(page.bars()->property("selected").toInt(), c.index);
        ASSERT_TRUE(page.shows("revenue-selection"));
        const RevenuePoint p = fourDays().points[c.index];
        EXPECT_EQ(page.find("revenue-selection")->property("text").toString(),
                  revenueSelectionLine(p, server::ReportGranularity::day, QStringLiteral("SYP"), desk.context()));
        page.pressAt(plot, at);
        EXPECT_EQ(page.model->selected(), -1);
        EXPECT_FALSE(page.shows("revenue-selection"));
    }
}

// The top label waits for the reveal; a different report replays it and drops the
// selection, an equal one changes nothing.
TEST(AccountsRevenueChart, TopLabelOnlyAfterTheReveal)
{
    Theme::instance()->setReduceMotion(false);
    Desk desk(false);
    ChartPage page(desk, fourDays());
    ASSERT_TRUE(page.model) << page.errors.toStdString();
    EXPECT_TRUE(page.model->revealStarted());
    EXPECT_LT(page.bars()->property("progress").toDouble(), 1.0);
    EXPECT_FALSE(page.bars()->scene().topLabel.has_value());
    ASSERT_TRUE(page.show());
    ASSERT_TRUE(spinUntil([&] { return page.bars()->property("progress").toDouble() == 1.0; }, 3000));
    ASSERT_TRUE(page.bars()->scene().topLabel.has_value());
    EXPECT_EQ(page.bars()->scene().topLabel->text, QStringLiteral("13K"));

    page.model->tap(10, 280, false);
    ASSERT_EQ(page.model->selected(), 0);
    page.item->setProperty("report", QVariant::fromValue(fourDays()));
    EXPECT_EQ(page.model->selected(), 0);
    EXPECT_EQ(page.model->reveal(), 1.0);

    server::RevenueReport other = fourDays();
    other.currency = QStringLiteral("USD");
    page.item->setProperty("report", QVariant::fromValue(other));
    EXPECT_EQ(page.model->selected(), -1);
    EXPECT_LT(page.bars()->property("progress").toDouble(), 1.0);
    EXPECT_FALSE(page.bars()->scene().topLabel.has_value());
    EXPECT_TRUE(spinUntil([&] { return page.bars()->scene().topLabel.has_value(); }, 3000));
}

// 400 days scroll inside the card; the painter stays the size of what is seen, and in
// Arabic the plot opens on the first day at the right.
TEST(AccountsRevenueChart, LongSeriesPaintsOnlyTheVisiblePart)
{
    server::RevenueReport r;
    r.granularity = server::ReportGranularity::day;
    for (int i = 0; i < 400; ++i) {
        r.points.append(RevenuePoint{QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), 100 + i, 0, 50, 50 + i});
    }
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        Desk desk(arabic);
        ChartPage page(desk, r);
        ASSERT_TRUE(page.model) << page.errors.toStdString();
        ASSERT_TRUE(page.show());
        auto* plot = page.find("revenue-plot");
        EXPECT_EQ(plot->property("contentWidth").toDouble(), 400 * 28);
        EXPECT_EQ(page.bars()->width(), 280);
        EXPECT_EQ(plot->property("contentX").toDouble(), arabic ? 400 * 28 - 280 : 0);
        // A tap at the start side picks the first day either way.
        page.pressAt(plot, QPointF(arabic ? 278 : 2, 100));
        EXPECT_EQ(page.model->selected(), 0);
    }
}

// The same points as a table, the selection kept across the switch; an empty series
// says so and has no switch.
TEST(AccountsRevenueChart, TableAndEmptySeries)
{
    Desk desk(false);
    ChartPage page(desk, fourDays());
    ASSERT_TRUE(page.model) << page.errors.toStdString();
    ASSERT_TRUE(page.show());
    page.pressAt(page.find("revenue-plot"), QPointF(100, 100));
    ASSERT_EQ(page.model->selected(), 1);
    EXPECT_EQ(page.find("revenue-toggle")->property("label").toString(), QStringLiteral("Show as table"));
    page.pressAt(page.find("revenue-toggle"), QPointF(10, 10));
    EXPECT_TRUE(page.shows("period-table"));
    EXPECT_FALSE(page.shows("revenue-plot-area"));
    EXPECT_EQ(page.find("revenue-toggle")->property("label").toString(), QStringLiteral("Show as chart"));
    test::spinFor(50);
    QQuickItem* row = page.find("period-table-row-1");
    ASSERT_TRUE(row);
    QQuickItem* net = test::findItemNamed(row, QStringLiteral("period-table-net"));
    ASSERT_TRUE(net);
    EXPECT_EQ(net->property("text").toString(), desk.context().formatMoney(-3000, QStringLiteral("SYP")));
    EXPECT_EQ(net->property("color").value<QColor>(), Theme::instance()->colors().danger);
    // Every cell is as wide as its text: the widths follow the rows that arrived after the font.
    for (const char* key : {"period", "subscriptions", "daily", "expenses", "net"}) {
        QQuickItem* cell = test::findItemNamed(row, QStringLiteral("period-table-") + QLatin1String(key));
        ASSERT_TRUE(cell) << key;
        EXPECT_LE(cell->implicitWidth(), cell->width() + 0.5) << key;
    }
    QQuickItem* firstNet = test::findItemNamed(page.find("period-table-row-0"), QStringLiteral("period-table-net"));
    EXPECT_NE(firstNet->property("color").value<QColor>(), Theme::instance()->colors().danger);
    page.pressAt(page.find("revenue-toggle"), QPointF(10, 10));
    EXPECT_EQ(page.model->selected(), 1);
    EXPECT_TRUE(page.shows("revenue-selection"));

    server::RevenueReport quiet = fourDays();
    for (RevenuePoint& p : quiet.points) p = RevenuePoint{p.period, 0, 0, 0, 250};  // a net alone moves nothing
    page.item->setProperty("report", QVariant::fromValue(quiet));
    EXPECT_TRUE(page.shows("revenue-empty"));
    EXPECT_FALSE(page.shows("revenue-toggle"));
    EXPECT_FALSE(page.shows("revenue-plot-area"));
    EXPECT_FALSE(page.shows("period-table"));
}

// ---- the period picker ----

struct PeriodPage : Page {
    accounts::ReportPeriodNotifier* period = nullptr;
    QObject* sheet = nullptr;
    frame::DateRangePickerModel* range = nullptr;
    PeriodPage(Desk& desk) : Page(desk, "PeriodPicker { id: it; width: parent.width }", 400, 700)
    {
        if (!item) return;
        period = &desk.c->read(accounts::reportPeriodProvider);
        sheet = item->property("rangePicker").value<QObject*>();
        range = sheet ? sheet->property("model").value<frame::DateRangePickerModel*>() : nullptr;
    }
    bool ready() const { return range != nullptr; }
    void chooseChip(accounts::ReportPeriodKind kind)
    {
        QMetaObject::invokeMethod(find("period-chips"), "chosen", Q_ARG(QVariant, QVariant(int(kind))));
    }
    bool sheetOpen() const { return sheet->property("opened").toBool(); }
};

// Custom opens the range picker; dismissing it keeps the period and its kind, also
// when custom was already chosen; confirming sets the range.
TEST(AccountsPeriodPicker, CustomOpensTheRangePickerAndDismissingKeepsThePeriod)
{
    Desk desk(false);
    PeriodPage page(desk);
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    ASSERT_TRUE(page.show());
    const accounts::ReportPeriod month = accounts::ReportPeriod::thisMonth(kToday);
    ASSERT_EQ(page.period->state(), month);
    EXPECT_FALSE(page.shows("period-range"));

    page.chooseChip(accounts::ReportPeriodKind::custom);
    ASSERT_TRUE(spinUntil([&] { return page.sheetOpen(); }, 2000));
    EXPECT_EQ(page.range->request().helpText, QStringLiteral("Pick a range"));
    EXPECT_EQ(page.range->startIso(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(page.range->endIso(), QStringLiteral("2026-03-14"));
    QTest::keyClick(page.window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !page.sheetOpen(); }, 2000));
    EXPECT_EQ(page.period->state(), month);
    EXPECT_EQ(page.item->property("model").value<QObject*>()->property("selected").toInt(),
              int(accounts::ReportPeriodKind::month));

    // Confirmed: the range becomes the period, with its line under the chips.
    page.chooseChip(accounts::ReportPeriodKind::custom);
    ASSERT_TRUE(spinUntil([&] { return page.sheetOpen(); }, 2000));
    page.range->select(QDate(2026, 3, 3));
    page.range->select(QDate(2026, 3, 9));
    page.pressAt(page.find("date-range-ok"), QPointF(10, 10));
    ASSERT_TRUE(spinUntil([&] { return !page.sheetOpen(); }, 2000));
    const accounts::ReportPeriod custom = accounts::ReportPeriod::custom(QDate(2026, 3, 3), QDate(2026, 3, 9));
    EXPECT_EQ(page.period->state(), custom);
    ASSERT_TRUE(spinUntil([&] { return page.shows("period-range"); }, 1000));
    EXPECT_EQ(page.find("period-range-text")->property("text").toString(), QStringLiteral("03/03/2026 – 09/03/2026"));

    // Custom again reopens on that range; Cancel changes nothing.
    page.chooseChip(accounts::ReportPeriodKind::custom);
    ASSERT_TRUE(spinUntil([&] { return page.sheetOpen(); }, 2000));
    EXPECT_EQ(page.range->rangeText(), QStringLiteral("03/03/2026 – 09/03/2026"));
    page.pressAt(page.find("date-range-cancel"), QPointF(10, 10));
    ASSERT_TRUE(spinUntil([&] { return !page.sheetOpen(); }, 2000));
    EXPECT_EQ(page.period->state(), custom);

    page.chooseChip(accounts::ReportPeriodKind::year);
    EXPECT_EQ(page.period->state(), accounts::ReportPeriod::thisYear(kToday));
    EXPECT_FALSE(page.sheetOpen());
}

// A custom period set on an earlier day may end after today: the picker opens with
// today as its end, and today is the last day it offers.
TEST(AccountsPeriodPicker, RangePickerClampsAnEndAfterTodayToToday)
{
    Desk desk(true);
    PeriodPage page(desk);
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    ASSERT_TRUE(page.show());
    page.period->setCustom(QDate(2026, 3, 1), QDate(2026, 4, 20));
    ASSERT_TRUE(spinUntil([&] { return page.shows("period-range"); }, 1000));
    EXPECT_EQ(page.find("period-range-text")->property("text").toString(), QStringLiteral("01/03/2026 – 20/04/2026"));
    page.pressAt(page.find("period-range"), QPointF(20, 10));
    ASSERT_TRUE(spinUntil([&] { return page.sheetOpen(); }, 2000));
    const frame::DateRangePickRequest& r = page.range->request();
    EXPECT_EQ(r.first, QDate(2023, 1, 1));
    EXPECT_EQ(r.last, kToday);
    EXPECT_EQ(r.initialStart, QDate(2026, 3, 1));
    EXPECT_EQ(r.initialEnd, kToday);
    EXPECT_EQ(r.helpText, QString::fromUtf8("اختر الفترة"));
    EXPECT_FALSE(page.range->canGoForward());
    page.pressAt(page.find("date-range-ok"), QPointF(10, 10));
    ASSERT_TRUE(spinUntil([&] { return !page.sheetOpen(); }, 2000));
    EXPECT_EQ(page.period->state(), accounts::ReportPeriod::custom(QDate(2026, 3, 1), kToday));
}

}  // namespace
}  // namespace korvane::accountsviews
