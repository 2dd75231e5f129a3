// The check-in screen as the desk uses it: a keyboard-wedge reader types into the
// hidden field and presses Enter; the verdict panel appears and closes on its own.
#include "app/members/views/checkin_controller.h"
#include "tests/members/members_fixture.h"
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

// A reader types a card by key position, so the desk's keyboard layout decides the
// characters that reach the hidden field. Whatever layout is active, the card's keys find
// the member it names, through the screen and the real check-in service.
class ReaderLayouts : public test::DeskFixture {};

TEST_F(ReaderLayouts, ACardScansUnderEveryKeyboardLayoutADeskMayHave)
{
    const QString card = QStringLiteral("6f1d2c3a-8b4e-4f5a-9c0d-1e2f3a4b5c6d");
    addMember(card, QStringLiteral("117"), QStringLiteral("Rami Haddad"), QStringLiteral("+963944123456"));
    addSubscription(QStringLiteral("s-1"), card, now().addMicros(-test::kDay), now().addMicros(29 * test::kDay));

    CheckinDevice device(true);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(480, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/CheckinScreen.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    auto* screen = qobject_cast<CheckinController*>(view.rootObject()->property("checkin").value<QObject*>());
    ASSERT_NE(screen, nullptr);
    CheckinPorts p = device.ports();
    QStringList looked;
    p.checkIn = [this, &looked](QString code, db::CheckinMethod method) {
        looked << code;
        return checkins->checkIn(std::move(code), method);
    };
    screen->setPorts(std::move(p));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.requestActivate();
    auto* reader = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("reader-input"));
    ASSERT_NE(reader, nullptr);

    const struct {
        const char* layout;
        QString keys;  // what the layout makes of the reader's keys
        const char* memberNumber;  // nullptr: no member
    } cases[] = {
        {"US", card, "117"},
        // Windows types the lam-alef key ("b") as two letters, X11 as one presentation form.
        {"Arabic (101), Windows", QString::fromUtf8("6ب1ي2ؤ3ش-8لا4ث-4ب5ش-9ؤ0ي-1ث2ب3ش4لا5ؤ6ي"), "117"},
        {"Arabic (101), X11", QString::fromUtf8("6ب1ي2ؤ3ش-8ﻻ4ث-4ب5ش-9ؤ0ي-1ث2ب3ش4ﻻ5ؤ6ي"), "117"},
        {"French AZERTY", QString::fromUtf8("-f&déc\"q)_b'e)'f(q)çcàd)&eéf\"q'b(c-d"), "117"},
        {"French AZERTY, a printed number", QString::fromUtf8("&&è"), "117"},
        {"Arabic (101), another gym's card", QString::fromUtf8("6ب1ي2ؤ3ش-8لا4ث-4ب5ش-9ؤ0ي-1ث2ب3ش4لا5ؤ6ش"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        looked.clear();
        ASSERT_TRUE(test::spinUntil([&] { return reader->hasActiveFocus(); }, 2000));
        for (const QChar ch : c.keys) {
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        }
        QTest::keyClick(&view, Qt::Key_Return);
        ASSERT_TRUE(test::spinUntil([&] { return screen->hasOutcome(); }, 3000));
        const QVariantMap panel = screen->panel();
        if (c.memberNumber) {
            EXPECT_EQ(panel.value(QStringLiteral("memberId")).toString(), card);
            EXPECT_EQ(panel.value(QStringLiteral("title")).toString(), QStringLiteral("Welcome — entry allowed"));
        } else {
            EXPECT_FALSE(panel.value(QStringLiteral("hasMember")).toBool());
        }
        // Typed as it came first: a US desk pays no second look-up.
        EXPECT_EQ(looked.value(0), c.keys);
        screen->dismissResult();
    }
    // One visit, however many scans; the unknown card wrote nothing.
    EXPECT_EQ(checkinRows().size(), 1);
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
