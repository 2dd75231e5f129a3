// The check-in screen as the desk uses it: a keyboard-wedge reader types into the
// hidden field and presses Enter; the verdict panel appears and closes on its own.
#include "app/members/views/checkin_controller.h"
#include "tests/members_views/checkin_device.h"

#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane::membersviews {
namespace {

using members::CheckinOutcome;

TEST(MembersViewsCheckinScreenView, KeyboardWedgeScanShowsAndClosesTheVerdict)
{
    CheckinDevice device(true);
    QList<QString> codes;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(480, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/CheckinScreen.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    auto* screen = qobject_cast<CheckinController*>(view.rootObject()->property("checkin").value<QObject*>());
    ASSERT_NE(screen, nullptr);

    CheckinPorts p = device.ports();
    p.checkIn = [&codes](QString code, db::CheckinMethod) -> QCoro::Task<CheckinOutcome> {
        codes.append(code);
        co_return allowedOutcome(code, QStringLiteral("Rami Haddad"), QStringLiteral("+963944123456"));
    };
    screen->setPorts(std::move(p));

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.requestActivate();
    auto* reader = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("reader-input"));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return reader->hasActiveFocus(); }, 2000));

    // A wedge reader types each character as a key press.
    for (const char ch : QByteArray("m-42")) QTest::keyClick(&view, ch);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return screen->hasOutcome(); }, 2000));
    EXPECT_EQ(codes, QList<QString>{QStringLiteral("m-42")});
    QQuickItem* verdict = nullptr;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            verdict = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("checkin-verdict"));
            return verdict != nullptr;
        },
        2000));
    EXPECT_EQ(verdict->property("text").toString(), QStringLiteral("Welcome — entry allowed"));

    device.timers.advance(4000);
    EXPECT_FALSE(screen->hasOutcome());
    // The field has the focus again and is empty for the next card.
    ASSERT_TRUE(test::spinUntil([&] { return reader->hasActiveFocus(); }, 2000));
    EXPECT_TRUE(reader->property("text").toString().isEmpty());
}

}  // namespace
}  // namespace korvane::membersviews

namespace korvane::membersviews {
namespace {

TEST(MembersViewsCalendarDialog, OpensWithItsMonthGrid)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Korvane.Frame\nWindow { width: 400; height: 600\n"
        "  property alias dialog: d\n  CalendarDatePicker { id: d } }",
        QUrl(QStringLiteral("qrc:/calendar-test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* dialog = root->property("dialog").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "open");
    EXPECT_TRUE(dialog->property("visible").toBool());
}

}  // namespace
}  // namespace korvane::membersviews
