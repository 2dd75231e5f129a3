// The phone field's dial code stands on the same baseline as the number typed beside it,
// in both languages and at any field height.
#include "app/frame/views/theme.h"
#include "tests/support/async_test.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace {

// Test discovery runs the program without the test environment.
const bool phoneFieldOffscreen = [] {
    // A platform already set in the environment wins; only a missing or empty value becomes
    // offscreen. Running this as the initialiser of a namespace constant sets it before any test
    // body.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    return true;
}();

// The lowest row in `area` holding a pixel clearly unlike `background`; -1 for none.
int inkBottom(const QImage& image, const QRect& area, QRgb background)
{
    // The three channel differences are added and must exceed 60, so faint smoothing at glyph
    // edges is ignored. On white, a pixel of 235,235,235 sums to exactly 60 and is not ink;
    // 234,234,234 sums to 63 and is.
    const auto far = [background](QRgb p) {
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background))
                   + std::abs(qBlue(p) - qBlue(background))
               > 60;
    };
    // Clipping keeps the pixel reads inside the image. If nothing overlaps, the rectangle is
    // empty, the loop never runs and the result is -1.
    const QRect r = area.intersected(image.rect());
    for (int y = r.bottom(); y >= r.top(); --y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (far(image.pixel(x, y))) return y;
        }
    }
    return -1;
}

QQuickItem* adornmentOf(QQuickItem* field, const QString& adornment)
{
    // Only direct children are searched, so the y of the returned item is already in the field's
    // coordinates. Padding spaces around a child's text don't prevent a match.
    for (QQuickItem* child : field->childItems()) {
        if (child->property("text").toString().trimmed() == adornment && child->isVisible()) return child;
    }
    return nullptr;
}

TEST(PhoneFieldAdornment, TheDialCodeSitsOnTheTextsBaseline)
{
    Q_UNUSED(phoneFieldOffscreen);
    QQmlEngine engine;
    for (const bool arabic : {true, false}) {
        // Height 0 means the field keeps its own height; 64 forces a taller one.
        for (const int height : {0, 64}) {
            korvane::frame::Theme::instance()->apply(korvane::frame::Brightness::light, arabic, false);
            QString errors;
            auto obj = korvane::test::createQml(engine,
                                                QByteArray("import QtQuick\nimport Korvane.Frame\nWindow {\n"
                                                           "    width: 400; height: 200; visible: true\n"
                                                           "    property alias phone: phone\n"
                                                           "    PhoneField { id: phone; width: 360; country: \"SY\";"
                                                           " label: \"Phone\"; text: \"0944 123 456\" }\n}"),
                                                &errors);
            ASSERT_TRUE(obj) << errors.toStdString();
            auto* window = qobject_cast<QQuickWindow*>(obj.get());
            ASSERT_TRUE(window);
            auto* phone = obj->property("phone").value<QQuickItem*>();
            auto* field = phone->property("field").value<QQuickItem*>();
            ASSERT_TRUE(field);
            if (height > 0) field->setHeight(height);
            // Layout and bindings need the event loop to settle before positions are read.
            korvane::test::spinFor(50);
            const QString adornment = phone->property("adornment").toString();
            ASSERT_FALSE(adornment.isEmpty());
            QQuickItem* prefix = adornmentOf(field, adornment);
            ASSERT_TRUE(prefix) << "no dial code beside the number";
            // A baseline offset counts from the item's own top, so the prefix's y is added to
            // compare it with the field's. A prefix at y 20 with offset 14 has its baseline at 34.
            const double prefixBaseline = prefix->y() + prefix->baselineOffset();
            EXPECT_NEAR(prefixBaseline, field->baselineOffset(), 0.5)
                << (arabic ? "Arabic" : "English") << ", field height " << field->height();

            // As drawn: the digits of the dial code end on the same row as the number's.
            const QImage image = window->grabWindow();
            // The grabbed image is in device pixels while item geometry is logical, so every
            // coordinate below is multiplied by this ratio.
            const qreal dpr = image.devicePixelRatio();
            const QRectF box = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
            const QRectF dial = prefix->mapRectToScene(QRectF(0, 0, prefix->implicitWidth(), prefix->height()));
            // The insets of 3 and 4 keep the field's top and bottom edges out of the scan, where a
            // border would count as the lowest ink.
            const int top = int((box.top() + 3) * dpr);
            const int bottom = int((box.bottom() - 4) * dpr);
            // The sample must land on bare field, near the right edge at mid-height; both ink
            // searches are measured against it.
            const QRgb background = image.pixel(int((box.right() - 12) * dpr), int(box.center().y() * dpr));
            const QRect dialArea(int(dial.left() * dpr), top, int(dial.width() * dpr), bottom - top);
            const qreal textStart = box.left() + field->property("leftPadding").toReal();
            const QRect numberArea(int(textStart * dpr), top, int(40 * dpr), bottom - top);
            const int dialInk = inkBottom(image, dialArea, background);
            const int numberInk = inkBottom(image, numberArea, background);
            // Without these two checks, a pair of blank areas would both give -1 and pass as
            // aligned.
            ASSERT_GE(dialInk, 0);
            ASSERT_GE(numberInk, 0);
            // The tolerance is one logical pixel rounded up to device rows: 1 row at ratio 1, 2
            // rows at 1.5.
            EXPECT_LE(std::abs(dialInk - numberInk), int(std::ceil(dpr)))
                << (arabic ? "Arabic" : "English") << ": the dial code ends on row " << dialInk
                << ", the number on row " << numberInk;
        }
    }
}

}  // namespace
