// The shared components load and behave as the screens rely on.
#include "app/frame/views/glow_backdrop.h"
#include "app/frame/views/layout_direction.h"
#include "app/frame/views/messenger.h"
#include "app/frame/views/snack_placement.h"
#include "app/frame/views/theme.h"
#include "app/frame/views/view_logic.h"
#include "tests/support/async_test.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

using korvane::test::createQml;

namespace {

// Builds QML snippets from Korvane.Frame in a test's own engine, then reads and sets the resulting
// objects through Qt properties and invoked methods, so the checks run against live bindings and
// layouts. Time passes only where a test spins the event loop, so the order of property change,
// spin and check is part of each case. Theme and Messenger are shared across the whole process:
// tests that change the theme put it back to dark and Arabic with motion on, and the snack tests
// clear what is showing before they start. The last tests need no QML and check the snack queue
// and the snack bar's placement arithmetic directly.
class ComponentsTest : public ::testing::Test {
protected:
    // Google Test constructs the fixture anew for each test, so no QML state carries over from one
    // engine to the next. As a member it also outlives the objects a test body creates from it.
    QQmlEngine engine;
};

TEST_F(ComponentsTest, EverySharedComponentLoads)
{
    // The list is kept by hand, so a component is covered only once it is entered here. An entry
    // is a complete object declaration, with any properties it is to be loaded with.
    const char* components[] = {"AppText {}",
                                "AppButton { label: \"x\" }",
                                "AppCard {}",
                                "BorderedPanel {}",
                                "SectionHeader {}",
                                "CardSectionHeader {}",
                                "CardSheetCaption {}",
                                "DropInNotice {}",
                                "CenteredIconMessage {}",
                                "DetailSection {}",
                                "VisitRow {}",
                                "SettingsTile {}",
                                "SettingsSwitchTile {}",
                                "ChoiceChipBar {}",
                                "PlanAudienceChip {}",
                                "PlanNameWithAudience {}",
                                "NavigationTile {}",
                                "MemberAvatar {}",
                                "BrandLogo {}",
                                "SkeletonBox {}",
                                "SkeletonListRow {}",
                                "PhotoBackdrop {}",
                                "AppTextField {}",
                                "PhoneField {}",
                                "PromptSheet {}",
                                "NarrowPageFrame {}",
                                "FadeThroughStack {}",
                                "DarkThemeScope {}",
                                "BrandMarkPainter {}",
                                "AppIcon {}",
                                "Spinner {}",
                                "AppSwitch {}",
                                "RoundPhoto {}",
                                "BottomSheet {}",
                                "IconButton {}",
                                "AppBar {}",
                                "PasswordField {}"};
    for (const char* c : components) {
        // A fresh string per component keeps the message printed below from carrying an earlier
        // component's errors.
        QString errors;
        // The entry becomes the child of an Item: "AppCard {}" turns into "Item { AppCard {} }". A
        // component that fails to load fails the whole snippet, which leaves obj null.
        auto obj = createQml(engine, QByteArray("import QtQuick\nimport Korvane.Frame\nItem { ") + c + " }", &errors);
        // An expectation, not an assertion, so that one broken component does not hide the ones
        // after it in the list.
        EXPECT_TRUE(obj) << c << ": " << errors.toStdString();
    }
}

TEST_F(ComponentsTest, PhoneFieldDropsDisallowedCharactersAndShowsTheDialCode)
{
    QString errors;
    auto obj =
        createQml(engine, "import QtQuick\nimport Korvane.Frame\nPhoneField { width: 300; country: \"SY\" }", &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    auto* field = obj->property("field").value<QObject*>();
    ASSERT_TRUE(field);
    // Typed text passes the filter the way an edit does.
    field->setProperty("text", QStringLiteral("09(44) 12a3"));
    // Setting text from code does not emit textEdited, which is kept for edits by the user, so the
    // signal is emitted by hand to run the filter.
    QMetaObject::invokeMethod(field, "textEdited");
    // The brackets and the letter are dropped while digits and the space stay: "09(44) 12a3"
    // becomes "0944 123".
    EXPECT_EQ(field->property("text").toString(), "0944 123");
    // The code is wrapped in a left-to-right isolate (U+2066) and its closing mark (U+2069), which
    // keep the plus sign in front of the digits inside right-to-left text.
    EXPECT_EQ(obj->property("adornment").toString(), QString(QChar(0x2066)) + "+963" + QChar(0x2069));
    // A number with its own international prefix must not get a second one, even when a space
    // comes before the plus. No textEdited is emitted this time, so the adornment has to follow
    // the text itself.
    field->setProperty("text", QStringLiteral(" +44 20"));
    EXPECT_EQ(obj->property("adornment").toString(), "");
}

TEST_F(ComponentsTest, ButtonIsDisabledWhileBusyOrWithoutAction)
{
    // The props are pasted into the AppButton declaration, and enabled is what the button must
    // work out from them by itself.
    struct Case {
        const char* props;
        bool enabled;
    };
    // Only a handler on an idle button enables it; being busy or having no handler is each enough
    // to disable it.
    const Case cases[] = {
        {"label: \"Save\"; handler: function() {}", true},
        {"label: \"Save\"; handler: function() {}; busy: true", false},
        {"label: \"Save\"", false},
    };
    for (const Case& c : cases) {
        QString errors;
        auto obj = createQml(engine, QByteArray("import QtQuick\nimport Korvane.Frame\nAppButton { ") + c.props + " }",
                             &errors);
        // The next line dereferences obj, so a failed load has to end the test here.
        ASSERT_TRUE(obj) << errors.toStdString();
        EXPECT_EQ(obj->property("enabled").toBool(), c.enabled) << c.props;
    }
}

// A button sized by its label, in a row with room to spare, keeps its label on one line.
TEST_F(ComponentsTest, AButtonSizedByItsLabelKeepsItOnOneLine)
{
    QString errors;
    // The AppText with fillWidth takes the spare width, so the button gets just the width it asks
    // for. Its label is bound to win.text, which starts empty, so that width has to grow later.
    auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Korvane.Frame
Window {
    id: win
    width: 800; height: 200; visible: true
    property alias button: button
    property string text
    RowLayout {
        width: 800
        AppText { Layout.fillWidth: true; text: "Check-in" }
        AppButton { id: button; filled: false; iconName: "history"; label: win.text; handler: function() {} }
    }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    // The label arrives after the first layout, as a controller's texts do.
    korvane::test::spinFor(50);
    // The button has been laid out with an empty label by now, so this checks that the row gives
    // it more width when its implicit width changes.
    obj->setProperty("text", QStringLiteral("People today: 6"));
    korvane::test::spinFor(100);
    auto* button = obj->property("button").value<QQuickItem*>();
    ASSERT_TRUE(button);
    QQuickItem* label = nullptr;
    // The label is an inner item with no handle of its own, so it is recognised by the text it
    // shows.
    for (QQuickItem* i : button->findChildren<QQuickItem*>()) {
        if (i->property("text").toString() == QLatin1String("People today: 6")) label = i;
    }
    ASSERT_TRUE(label);
    // A button left at its earlier, narrower width would wrap the label, which shows as a
    // lineCount above 1.
    EXPECT_EQ(label->property("lineCount").toInt(), 1);
    // The implicit width is what the text needs unwrapped. The 28 added to it is the same room the
    // next test counts for an icon.
    EXPECT_GE(button->width(), label->implicitWidth() + 20 + 8);
}

// A button without `expand` in a row is as wide as its label, its padding and its icon,
// in both languages, beside a text that takes the rest of the row, when its label
// arrives after the first layout, and while it is busy (the spinner stands in for the
// label, the button keeps its size).
TEST_F(ComponentsTest, AButtonInARowIsAsWideAsItsLabel)
{
    using korvane::frame::Brightness;
    using korvane::frame::Theme;
    // One row describes one button: the language to lay it out in, extra QML properties, and
    // whether its label is there before the first layout or comes after it.
    struct Case {
        const char* name;
        bool arabic;
        const char* props;  // of the button
        const char* label;
        // When true the window is laid out once with an empty label before the text is set; when
        // false the text is set before the event loop runs at all.
        bool labelLater;
    };
    // The rows mix both languages with and without an icon and with early and late labels, since
    // each of these changes how the implicit width comes about.
    const Case cases[] = {
        {"filled", false, "", "Record the payment", false},
        {"outlined with an icon", false, "filled: false; iconName: \"history\"", "People today: 6", true},
        {"with an icon", false, "iconName: \"plus\"", "New member", false},
        {"Arabic", true, "", "تسجيل الدفعة", true},
        {"Arabic with an icon", true, "iconName: \"plus\"", "عضو جديد", false},
    };
    for (const Case& c : cases) {
        // The theme is applied before the window is created, so the first layout already has the
        // language's direction.
        Theme::instance()->apply(Brightness::light, c.arabic, false);
        QString errors;
        // The case's properties are pasted after the handler and its semicolon, so an empty string
        // still leaves a valid declaration.
        auto obj = createQml(engine,
                             QByteArray(R"(
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Korvane.Frame
Window {
    id: win
    width: 600; height: 200; visible: true
    property alias button: button
    property string text
    property bool busy: false
    RowLayout {
        width: 600
        AppText { Layout.fillWidth: true; text: "The guest pays for one visit under a daily plan" }
        AppButton { id: button; label: win.text; busy: win.busy; handler: function() {}; )")
                                 + c.props + R"( }
    }
})",
                             &errors);
        ASSERT_TRUE(obj) << c.name << ": " << errors.toStdString();
        if (!c.labelLater) obj->setProperty("text", QString::fromUtf8(c.label));
        korvane::test::spinFor(50);
        // The spin above has finished the first layout, so a late label must make the row lay
        // itself out again.
        if (c.labelLater) obj->setProperty("text", QString::fromUtf8(c.label));
        korvane::test::spinFor(100);
        auto* button = obj->property("button").value<QQuickItem*>();
        ASSERT_TRUE(button) << c.name;
        QQuickItem* label = nullptr;
        for (QQuickItem* i : button->findChildren<QQuickItem*>()) {
            if (i->property("text").toString() == QString::fromUtf8(c.label)) label = i;
        }
        ASSERT_TRUE(label) << c.name;
        // Read back from the button itself, so the room for an icon is counted only in the cases
        // that set iconName.
        const bool icon = !button->property("iconName").toString().isEmpty();
        const double padding = button->property("leftPadding").toDouble() + button->property("rightPadding").toDouble();
        // With a label 100 wide, paddings of 16 and 16 and an icon, this gives 100 + 32 + 28 =
        // 160. It is worked out before the button turns busy, so the later checks compare with the
        // width the label needed while it was showing.
        const double needed = label->implicitWidth() + padding + (icon ? 28 : 0);
        EXPECT_EQ(label->property("lineCount").toInt(), 1) << c.name;
        EXPECT_GE(button->width(), needed) << c.name;
        // Kept as the reference for the busy phase: the button must neither shrink to the spinner
        // nor grow.
        const double idle = button->width();

        obj->setProperty("busy", true);
        korvane::test::spinFor(50);
        EXPECT_GE(button->width(), needed) << c.name << ", busy";
        // An exact comparison on purpose: even a shift of a fraction of a pixel would move the
        // neighbours in the row.
        EXPECT_EQ(button->width(), idle) << c.name << ", busy";
        obj->setProperty("busy", false);
        korvane::test::spinFor(50);
        // Going back to idle must restore the same width as well, so the label's return may not
        // trigger a different layout.
        EXPECT_EQ(button->width(), idle) << c.name << ", after busy";
    }
    Theme::instance()->apply(Brightness::dark, true, false);
}

// A switch in a row keeps its whole track inside the row, in both directions.
TEST_F(ComponentsTest, ASwitchInARowKeepsItsTrackInside)
{
    // Mirroring puts the switch at the other end of the row, so a track that overflows would cross
    // the left edge in one direction and the right edge in the other.
    for (const bool arabic : {false, true}) {
        korvane::frame::Theme::instance()->apply(korvane::frame::Brightness::light, arabic, false);
        QString errors;
        auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Korvane.Frame
Window {
    width: 400; height: 100; visible: true
    property alias toggle: toggle
    RowLayout {
        width: 400
        AppText { Layout.fillWidth: true; text: "Custom price" }
        AppSwitch { id: toggle; checked: true }
    }
})",
                             &errors);
        ASSERT_TRUE(obj) << errors.toStdString();
        korvane::test::spinFor(50);
        auto* toggle = obj->property("toggle").value<QQuickItem*>();
        ASSERT_TRUE(toggle);
        // The indicator is the part of a Qt Quick Controls switch that draws the track; it can be
        // wider than the control if the layout squeezes the control.
        auto* track = toggle->property("indicator").value<QQuickItem*>();
        ASSERT_TRUE(track);
        // Scene coordinates start at the window's left edge, so 0 and the window's width of 400
        // are the limits for the track.
        const QRectF inWindow = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
        EXPECT_GE(inWindow.left(), 0) << arabic;
        EXPECT_LE(inWindow.right(), 400) << arabic;
        // The track could fit the window and still stick out of its control over the text beside
        // it, so the control's own width is checked too.
        EXPECT_GE(toggle->width(), track->width()) << arabic;
    }
    korvane::frame::Theme::instance()->apply(korvane::frame::Brightness::dark, true, false);
}

TEST_F(ComponentsTest, SkeletonStaysAtHalfOpacityWithoutMotion)
{
    // Set before the box is created, so that no pulse has started when the opacity is read.
    korvane::frame::Theme::instance()->setReduceMotion(true);
    QString errors;
    auto obj = createQml(engine, "import QtQuick\nimport Korvane.Frame\nSkeletonBox { boxWidth: 40 }", &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    korvane::test::spinFor(50);
    EXPECT_DOUBLE_EQ(obj->property("opacity").toDouble(), 0.5);
    korvane::frame::Theme::instance()->setReduceMotion(false);
    // The same box must start to pulse once motion is allowed again, without being created anew.
    // Anything above the resting 0.5 proves it moves.
    EXPECT_TRUE(korvane::test::spinUntil([&] { return obj->property("opacity").toDouble() > 0.5; }, 2000));
}

TEST_F(ComponentsTest, FadeThroughShowsOnlyTheOldAndNewChildWhileSwitching)
{
    // The half-way state checked below exists only while the switch is animated.
    korvane::frame::Theme::instance()->setReduceMotion(false);
    QString errors;
    auto obj = createQml(engine, "import QtQuick\nimport Korvane.Frame\nFadeThroughStack { currentIndex: 0 }", &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    // A function written in QML takes and returns QVariant, hence the wrapping on both sides. It
    // answers by index, so the stack needs no children here.
    auto visible = [&](int i) {
        QVariant r;
        QMetaObject::invokeMethod(obj.get(), "childVisible", Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, i));
        return r.toBool();
    };
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    obj->setProperty("currentIndex", 1);
    // The event loop does not run between the two changes, so the second surely arrives during the
    // first. The switch then runs from 1 to 2, and child 0 drops out at once instead of fading
    // along as a third.
    obj->setProperty("currentIndex", 2);  // a second switch before the first ended
    EXPECT_FALSE(visible(0));
    EXPECT_TRUE(visible(1));
    EXPECT_TRUE(visible(2));
    EXPECT_TRUE(obj->property("animating").toBool());

    // With motion reduced the switch is immediate.
    korvane::frame::Theme::instance()->setReduceMotion(true);
    obj->setProperty("currentIndex", 0);
    // The change may need a turn of the event loop to settle, so this waits for it, with a limit
    // well under those used elsewhere.
    EXPECT_TRUE(korvane::test::spinUntil([&] { return !obj->property("animating").toBool(); }, 500));
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(2));
    korvane::frame::Theme::instance()->setReduceMotion(false);
}

TEST_F(ComponentsTest, PromptSheetKeepsARequiredReasonAndTrimsIt)
{
    QString errors;
    // The window keeps each result the sheet reports. An undefined result is stored as "none", so
    // closing without an answer leaves an entry that can be told from an empty text.
    auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Window
import Korvane.Frame
Window {
    width: 600; height: 600; visible: true
    property alias sheet: sheet
    property var results: []
    PromptSheet {
        id: sheet
        fieldLabel: "Reason"; requiredMessage: "A reason is needed"
        onFinished: (id, result) => results.push(result === undefined ? "none" : result)
    }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    QObject* sheet = obj->property("sheet").value<QObject*>();
    // Types into the sheet's text field.
    auto type = [&](const QString& text) {
        // The field is found by its validationError property: reading a property an object does
        // not have gives an invalid QVariant, so other objects are passed over.
        for (QObject* o : sheet->findChildren<QObject*>()) {
            if (o->property("validationError").isValid()) o->setProperty("text", text);
        }
    };
    QMetaObject::invokeMethod(sheet, "open");
    // The sheet may open with a transition; opened turns true only when that has ended.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    // Blanks alone count as no reason, so the confirm that follows must leave the sheet open with
    // its message showing.
    type("   ");
    QMetaObject::invokeMethod(sheet, "confirm");
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(sheet->property("errorText").toString(), "A reason is needed");
    type("  late payment ");
    QMetaObject::invokeMethod(sheet, "confirm");
    // Exactly one entry also shows that the refused confirm reported nothing.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return obj->property("results").toList().size() == 1; }, 2000));
    EXPECT_EQ(obj->property("results").toList().first().toString(), "late payment");

    // Closing without confirming gives no result.
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(korvane::test::spinUntil([&] { return obj->property("results").toList().size() == 2; }, 2000));
    // The reason confirmed earlier must not be reported again when the reopened sheet is merely
    // closed.
    EXPECT_EQ(obj->property("results").toList().last().toString(), "none");
}

// A faint glow over a large panel mixes neighbouring 8-bit steps pixel by pixel, so on
// average it has the colour of the smooth gradient everywhere.
TEST_F(ComponentsTest, GlowIsDitheredWithoutRings)
{
    const QColor surface(0x16, 0x16, 0x16);
    const QColor tint(0x3a, 0x16, 0x1a);
    // The 0.9 scales a reach of 700 px to the 630 px at which the glow has faded to the surface
    // colour.
    const QImage glow = korvane::frame::paintGlow(QSize(1400, 700), tint, surface, 0.9);
    ASSERT_EQ(glow.size(), QSize(1400, 700));
    // The ends of the gradient must be exact: the centre is the pure tint, and the corner, about
    // 783 px away, lies beyond the glow and is pure surface.
    EXPECT_EQ(glow.pixelColor(700, 350).rgb(), tint.rgb());
    EXPECT_EQ(glow.pixelColor(0, 0).rgb(), surface.rgb());
    // Every 4 x 4 block from the centre out to where the glow ends (630 px) averages to
    // the smooth gradient's value; plain 8-bit steps would be off by up to half a step
    // and stand as rings a step wide (17 px here).
    double worst = 0;
    // The blocks run along the centre row to the right and stop before one would pass the glow's
    // edge, so the last starts at x = 1324.
    for (int x0 = 700; x0 + 4 <= 700 + 630; x0 += 4) {
        double red = 0;
        for (int dy = 0; dy < 4; ++dy) {
            // Rows 348 to 351 lie on both sides of the centre row 350, so the distance from the
            // centre is practically the horizontal one.
            for (int dx = 0; dx < 4; ++dx) red += qRed(glow.pixel(x0 + dx, 348 + dy));
        }
        // Measured at the block's middle. For x0 = 1012 it is 314 / 630, about 0.498, so the
        // expected red is 58 - 36 * 0.498, about 40.1.
        const double t = (x0 + 2 - 700.0) / 630.0;
        // Red is the telling channel: it falls by 36 steps from tint to surface, while blue falls
        // by 4 and green does not change.
        worst = std::max(worst, std::abs(red / 16 - (tint.red() + (surface.red() - tint.red()) * t)));
    }
    // Well under the half step that plain rounding would reach, so an undithered gradient fails
    // here.
    EXPECT_LT(worst, 0.2);
}

// The side menu's logo follows a switch of theme both ways, its picture with its size.
TEST_F(ComponentsTest, BrandLogoFollowsAThemeSwitch)
{
    using korvane::frame::Brightness;
    using korvane::frame::Theme;
    Theme::instance()->apply(Brightness::dark, true, false);
    QString errors;
    auto obj = createQml(engine, "import QtQuick\nimport Korvane.Frame\nBrandLogo { logoHeight: 32 }", &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    auto* logo = qobject_cast<QQuickItem*>(obj.get());
    ASSERT_NE(logo, nullptr);
    // The picture is taken as the first child below, which holds only while the logo has exactly
    // one.
    ASSERT_EQ(logo->childItems().size(), 1);
    QQuickItem* image = logo->childItems().first();
    // Only the end of the URL is compared, so it does not matter where the module keeps its
    // pictures.
    const auto shows = [&](const char* file) { return image->property("source").toUrl().toString().endsWith(file); };
    EXPECT_TRUE(shows("korvane-logo-on-dark.svg"));
    // The logo starts dark, so each of the three steps is a real change and the light picture is
    // reached twice.
    for (const Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
        Theme::instance()->apply(b, true, false);
        const bool dark = b == Brightness::dark;
        EXPECT_TRUE(shows(dark ? "korvane-logo-on-dark.svg" : "korvane-mark.svg")) << dark;
        // The width follows the shown picture's proportions at height 32: about 121.18 for the
        // dark one and 20.64 for the light one. A width left over from the previous theme would be
        // far outside the tolerance.
        EXPECT_NEAR(logo->implicitWidth(), 32.0 * (dark ? 640.0 / 169 : 109.0 / 169), 0.01);
    }
    Theme::instance()->apply(Brightness::dark, true, false);
}

// An action that cannot be taken back is confirmed with "Cancel" as the filled button and
// the action outlined under it; only the action answers yes.
TEST_F(ComponentsTest, ConfirmingAnActionOffersCancelFirst)
{
    using korvane::frame::Messenger;
    QString errors;
    // This window plays the app's part: it copies a prompt request into the sheet and opens it,
    // and hands the sheet's result back to Messenger under the request's id, which lets the
    // waiting coroutine go on.
    auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Window
import Korvane.Frame
Window {
    width: 600; height: 600; visible: true
    property alias sheet: sheet
    PromptSheet { id: sheet; onFinished: (id, result) => Messenger.finishPrompt(id, result) }
    Connections {
        target: Messenger
        function onPromptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage, cancelLabel) {
            sheet.requestId = id
            sheet.title = title
            sheet.message = message
            sheet.confirmLabel = confirmLabel
            sheet.fieldLabel = fieldLabel
            sheet.requiredMessage = requiredMessage
            sheet.cancelLabel = cancelLabel
            sheet.open()
        }
    }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    auto* sheet = obj->property("sheet").value<QObject*>();
    const auto button = [&](const char* name) { return sheet->findChild<QQuickItem*>(QString::fromLatin1(name)); };
    // Both answers go through the same sheet, so the second round also shows that the first left
    // nothing behind.
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "unlink" : "cancel");
        // Stays empty until the coroutine has its answer, which sets "not answered yet" apart from
        // a false.
        std::optional<bool> answer;
        // A coroutine lambda reads its captures from the lambda object, so ask has to stay alive
        // until the task has finished.
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await Messenger::instance()->confirmAction("Unlink the number?", "Sending stops.", "Unlink",
                                                                   "Cancel");
        };
        auto task = ask();
        ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
        QQuickItem* cancel = button("prompt-cancel");
        QQuickItem* confirm = button("prompt-confirm");
        // All three buttons exist in either kind of prompt; the kinds differ in which are visible
        // and filled.
        ASSERT_TRUE(cancel && confirm && button("prompt-back"));
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_FALSE(button("prompt-back")->isVisible());
        EXPECT_TRUE(cancel->property("filled").toBool());
        EXPECT_FALSE(confirm->property("filled").toBool());
        // Scene y grows downwards, so the smaller value means Cancel stands above the action.
        EXPECT_LT(cancel->mapToScene({}).y(), confirm->mapToScene({}).y());
        QMetaObject::invokeMethod(choose ? confirm : cancel, "clicked");
        ASSERT_TRUE(korvane::test::spinUntil([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, choose);
        // The sheet is opened again in the next round and after the loop, so it has to be gone
        // first.
        ASSERT_TRUE(korvane::test::spinUntil([&] { return !sheet->property("visible").toBool(); }, 2000));
    }
    // A prompt after it is a prompt again: its confirm button filled, "Back" under it.
    auto prompt = Messenger::instance()->promptText("Resume?", "Resume", "Resume the subscription");
    ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    // The sheet keeps its properties between requests, so a cancel label left from the
    // confirmation would show up here.
    EXPECT_FALSE(button("prompt-cancel")->isVisible());
    EXPECT_TRUE(button("prompt-confirm")->property("filled").toBool());
    EXPECT_TRUE(button("prompt-back")->isVisible());
    QMetaObject::invokeMethod(sheet, "close");
    // Closing the sheet must still finish the waiting task, with no value instead of an empty
    // text.
    EXPECT_EQ(korvane::test::await(std::move(prompt)), std::nullopt);
}

// Sheets live in the window's overlay, outside the root item: the direction must
// reach them through the window, and follow a change of language.
TEST_F(ComponentsTest, SheetsAndFieldsFollowTheLanguagesDirection)
{
    using korvane::frame::Brightness;
    using korvane::frame::Theme;
    Theme::instance()->apply(Brightness::dark, true, false);
    QString errors;
    auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Window
import Korvane.Frame
Window {
    width: 800; height: 600; visible: true
    property alias sheet: sheet
    property alias sheetTitle: sheetTitle
    property alias field: field
    property alias phone: phone
    Column {
        width: 400
        AppTextField { id: field; width: 400; label: "Name" }
        PhoneField { id: phone; width: 400; label: "Phone" }
    }
    BottomSheet {
        id: sheet
        contentItem: Row { Item { id: sheetTitle; width: 50; height: 20 } }
    }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    auto* window = qobject_cast<QQuickWindow*>(obj.get());
    ASSERT_TRUE(window);
    // Called once, before any switch of language, so the cases below also test that it keeps
    // following the theme.
    korvane::frame::followThemeDirection(*window, engine);

    auto item = [&](const char* name) { return obj->property(name).value<QQuickItem*>(); };
    // Mirroring moves items but does not flip their own coordinates, so the point (0, 0) is the
    // left edge in both directions.
    auto sceneLeft = [](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).x(); };
    // Looks among the field's direct children for the one showing the field's own label text, and
    // gives null when there is none.
    auto labelOf = [](QQuickItem* field) {
        for (QQuickItem* child : field->childItems()) {
            if (child->property("text").toString() == field->property("label").toString()) return child;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    QObject* sheet = obj->property("sheet").value<QObject*>();
    QMetaObject::invokeMethod(sheet, "open");
    // The sheet stays open through all the cases, so the change of direction has to reach a sheet
    // already on screen.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));

    // The expected values describe sides of the screen, not start and end, so they can be compared
    // with scene positions directly.
    struct Case {
        bool arabic;
        bool sheetAtEnd;
        int labelAlignment;
        bool dialCodeLeft;
    };
    // The sheet's row and the label's alignment change sides with the language, while the dial
    // code stays on the left in both.
    const Case cases[] = {{true, true, Qt::AlignRight, true}, {false, false, Qt::AlignLeft, true}};
    for (const Case& c : cases) {
        Theme::instance()->apply(Brightness::dark, c.arabic, false);
        // Lets work posted by the switch, such as a new layout, run before positions are read.
        QCoreApplication::processEvents();
        QQuickItem* title = item("sheetTitle");
        QQuickItem* row = title->parentItem();
        // A row in a sheet starts at the right in Arabic.
        const double rowStart = sceneLeft(row);
        // The title is only 50 wide, so its left edge tells which end it is at: in a row 400 wide
        // it would be at 350 when mirrored, past the middle at 200, and at 0 otherwise.
        EXPECT_EQ(sceneLeft(title) > rowStart + row->width() / 2, c.sheetAtEnd) << "arabic " << c.arabic;
        // The field's label spans the field and is aligned to the start side.
        QQuickItem* label = labelOf(item("field"));
        ASSERT_TRUE(label);
        // A label only as wide as its text would look the same under any alignment, so the full
        // width is checked before the alignment.
        EXPECT_EQ(label->width(), 400);
        // The effective alignment is the one after mirroring, whereas horizontalAlignment would
        // give the value as it was set.
        EXPECT_EQ(label->property("effectiveHorizontalAlignment").toInt(), c.labelAlignment) << "arabic " << c.arabic;
        // The phone number runs left to right: its dial code stays at the left end.
        QQuickItem* input = item("phone")->property("field").value<QQuickItem*>();
        ASSERT_TRUE(input);
        QQuickItem* dialCode = nullptr;
        for (QQuickItem* child : input->childItems()) {
            if (child->property("text").toString().contains("963")) dialCode = child;
        }
        ASSERT_TRUE(dialCode);
        // Comparing with the middle of the input leaves the exact padding free and still tells the
        // two ends apart.
        EXPECT_EQ(sceneLeft(dialCode) < sceneLeft(input) + input->width() / 2, c.dialCodeLeft) << "arabic " << c.arabic;
    }
    Theme::instance()->apply(Brightness::dark, true, false);
}

// The marks Arabic letters carry below the line must survive inside a text field
// as they do in a label: the ink of both reaches equally far down.
TEST_F(ComponentsTest, TextFieldsKeepTheDotsBelowArabicLetters)
{
    // With a substitute font the letters' ink would say nothing about the app's own text, so the
    // test is skipped without the fonts.
    if (!korvane::frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"))) {
        GTEST_SKIP() << "the app's fonts are not fetched";
    }
    using korvane::frame::Brightness;
    korvane::frame::Theme::instance()->apply(Brightness::light, true, false);
    QString errors;
    // Both items show the same words in black on white, and the field's background is replaced by
    // an empty Item, so the dark pixels in its rectangle come from the text and not from a frame.
    auto obj = createQml(engine, R"(
import QtQuick
import QtQuick.Window
import Korvane.Frame
Window {
    width: 400; height: 200; visible: true; color: "white"
    property alias field: field
    property alias label: label
    AppTextField {
        id: field
        width: 300
        text: "يحيى جبري"
        field.color: "black"
        field.background: Item {}
    }
    AppText { id: label; y: 120; x: 50; text: "يحيى جبري"; color: "black"; singleLine: true }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    auto* window = qobject_cast<QQuickWindow*>(obj.get());
    ASSERT_TRUE(window);
    // A window has to be exposed before its picture can be relied on to hold a rendered frame.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return window->isExposed(); }, 2000));
    korvane::test::spinFor(200);
    const QImage image = window->grabWindow();
    // Rows of dark ink inside an item's scene rectangle: the first and the last.
    auto inkRows = [&](const char* name) {
        auto* item = obj->property(name).value<QQuickItem*>();
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Both stay -1 when the rectangle holds no dark pixel.
        int first = -1, last = -1;
        for (int y = int(r.top()); y < int(r.bottom()) && y < image.height(); ++y) {
            for (int x = int(r.left()); x < int(r.right()) && x < image.width(); ++x) {
                // One pixel darker than middle grey is enough to count the row, so the scan breaks
                // off and goes on with the next one.
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    const auto [fieldTop, fieldBottom] = inkRows("field");
    const auto [labelTop, labelBottom] = inkRows("label");
    // Without ink both ends are -1 and the height comes out as 0, so two blank items would pass as
    // equal if this were not ruled out first.
    ASSERT_GE(fieldTop, 0);
    ASSERT_GE(labelTop, 0);
    // Heights are compared because the items stand at different places; one row is allowed for the
    // text landing differently on the pixel grid.
    EXPECT_NEAR(fieldBottom - fieldTop, labelBottom - labelTop, 1) << "the field's ink is cut below the line";
    korvane::frame::Theme::instance()->apply(Brightness::dark, true, false);
}

TEST_F(ComponentsTest, FormRevealPicksTheInvalidFieldsAndSays)
{
    QString errors;
    auto obj = createQml(engine, R"(
import QtQuick
import Korvane.Frame
Column {
    property alias a: a
    property alias b: b
    AppTextField { id: a; width: 200; validator: function(t) { return t === "" ? "required" : "" } }
    AppTextField { id: b; width: 200; text: "ok"; validator: function(t) { return t === "" ? "required" : "" } }
})",
                         &errors);
    ASSERT_TRUE(obj) << errors.toStdString();
    QObject* a = obj->property("a").value<QObject*>();
    QObject* b = obj->property("b").value<QObject*>();
    // Messenger is shared with the other tests, so a snack still showing from one of them would
    // spoil the check that a valid form stays silent.
    korvane::frame::Messenger::instance()->hideCurrentSnack();
    EXPECT_TRUE(korvane::frame::validateFormAndReveal({b}, true, 0));
    EXPECT_FALSE(korvane::frame::Messenger::instance()->snackVisible());
    // Field a is empty and its validator answers "required", so the form as a whole fails although
    // b is valid.
    EXPECT_FALSE(korvane::frame::validateFormAndReveal({a, b}, true, 0));
    EXPECT_EQ(a->property("shownError").toString(), "required");
    EXPECT_EQ(korvane::frame::Messenger::instance()->snackText(), "Check the highlighted fields");
}

TEST(SnackBars, QueuedOnesWaitAndShownOnesReplace)
{
    // Hiding a snack can bring up the next one waiting, so the loop goes on until none is left.
    auto* m = korvane::frame::Messenger::instance();
    while (m->snackVisible()) m->hideCurrentSnack();
    QStringList seen;
    QObject::connect(m, &korvane::frame::Messenger::snackChanged, m, [&] {
        // The signal may come several times for one snack, so a text is noted only when it differs
        // from the last one noted.
        if (m->snackVisible() && (seen.isEmpty() || seen.last() != m->snackText())) seen << m->snackText();
    });

    m->showTextSnack("check-in saved", 60);
    m->enqueueTextSnack("number saved", 60);  // waits for the one on screen
    m->enqueueTextSnack("card sent", 60);
    // Adding to the queue must not disturb the snack on screen.
    EXPECT_EQ(m->snackText(), "check-in saved");
    ASSERT_TRUE(korvane::test::spinUntil([&] { return m->snackText() == "number saved"; }, 2000));
    m->showTextSnack("deleted", 60);  // replaces the current one at once; the rest still waits
    EXPECT_EQ(m->snackText(), "deleted");
    // The end is reached only when the queue has run out, so "card sent" must still get its turn
    // after the snack that jumped ahead of it.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !m->snackVisible(); }, 2000));
    EXPECT_EQ(seen, QStringList({"check-in saved", "number saved", "deleted", "card sent"}));
    // The lambda refers to the local list while Messenger lives on, so the connection must end
    // before the list does.
    QObject::disconnect(m, &korvane::frame::Messenger::snackChanged, m, nullptr);
}

// The floating bar's distance from the window's bottom in a 1000 x 800 window: a bar
// 400 wide and 48 high, centred, 24 from the edges unless it would cover a marked item.
TEST(SnackBars, RiseClearOfMarkedItemsAndNeverOffTheWindow)
{
    // At offset 24 the bar covers x 300 to 700 and y 728 to 776. An item reaching into that lifts
    // it to 8 above the item's top: for a top at 724 that is 800 - 724 + 8 = 84.
    const struct {
        const char* name;
        // Rectangles in window coordinates, with y growing downwards; one without any size does
        // not push the bar up.
        QList<QRectF> keepClear;
        // Measured from the window's bottom edge up to the bar's lower edge.
        qreal offset;
    } cases[] = {
        {"nothing marked", {}, 24},
        {"a corner button beside the bar", {QRectF(850, 728, 130, 48)}, 24},
        {"a corner button under the bar's end", {QRectF(600, 724, 160, 52)}, 84},
        {"a row of buttons across", {QRectF(16, 724, 968, 52)}, 84},
        {"two rows too close to stand between", {QRectF(16, 724, 968, 52), QRectF(16, 660, 968, 52)}, 148},
        {"a second row well above", {QRectF(16, 724, 968, 52), QRectF(16, 500, 968, 52)}, 84},
        {"a sheet as tall as the window", {QRectF(180, 40, 640, 760)}, 728},
        {"an empty item", {QRectF(300, 760, 0, 0)}, 24},
    };
    // Clearing one item can run into the next: at 84 the bar covers y 668 to 716 and hits the row
    // from 660 to 712, so it rises to 800 - 660 + 8 = 148. A row at 500 to 552 is not touched, and
    // 84 stands.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 300 is the left edge of the centred bar, (1000 - 400) / 2. For the tall sheet,
        // clearing its top at 40 would take 768 and push the bar out of the window, so the offset
        // stops at 800 - 48 - 24 = 728.
        EXPECT_DOUBLE_EQ(korvane::frame::snackBottomOffset(QSizeF(1000, 800), 300, 400, 48, c.keepClear, 24), c.offset);
    }
}

}  // namespace
