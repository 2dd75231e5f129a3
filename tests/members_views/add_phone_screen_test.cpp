// The add-phone form on the real check-in screen: a member without a number is let in
// with the reader off; the panel waits for the desk, the number typed and submitted is
// saved, and only then does the panel close on its own. "Later" lets it close too;
// the check-in role never sees the form.
#include "app/frame/views/snack_placement.h"
#include "app/members/views/checkin_controller.h"
#include "tests/members_views/checkin_device.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane::membersviews {
namespace {

using members::CheckinOutcome;

struct Desk : CheckinDevice {
    QList<std::pair<QString, members::MemberEditInput>> updates;
    QStringList messages;
    QQuickView view;
    CheckinController* screen = nullptr;

    explicit Desk(bool deskRole, QSize size = QSize(480, 900)) : CheckinDevice(false)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/CheckinScreen.qml")));
        if (view.status() != QQuickView::Ready) return;
        screen = qobject_cast<CheckinController*>(view.rootObject()->property("checkin").value<QObject*>());
        CheckinPorts p = ports();
        p.checkIn = [](QString code, db::CheckinMethod) -> QCoro::Task<CheckinOutcome> {
            CheckinOutcome o = allowedOutcome(code, QStringLiteral("Lina Saleh"));
            o.member->member.gender = db::Gender::f;
            co_return o;
        };
        p.notCheckinRole = [deskRole] { return deskRole; };
        p.showMessage = [this](const QString& m) { messages.append(m); };
        p.addPhone.update = [this](QString id, members::MemberEditInput in) -> QCoro::Task<void> {
            updates.append({id, in});
            co_return;
        };
        p.addPhone.country = [] { return QStringLiteral("SY"); };
        p.addPhone.language = p.language;
        p.addPhone.showMessage = p.showMessage;
        screen->setPorts(std::move(p));
        view.show();
    }
    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(view.rootObject(), QString::fromLatin1(name));
    }
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
};

TEST(MembersViewsAddPhoneScreen, SavedNumberLetsThePanelClose)
{
    Desk d(true);
    ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
    test::await(d.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::manual));
    ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-capture"); }, 2000));
    EXPECT_FALSE(d.screen->dismissPending());

    QQuickItem* field = d.find("checkin-phone-field");
    ASSERT_NE(field, nullptr);
    auto* input = field->property("field").value<QQuickItem*>();
    ASSERT_NE(input, nullptr);
    d.view.requestActivate();
    input->forceActiveFocus();
    ASSERT_TRUE(test::spinUntil([&] { return input->hasActiveFocus(); }, 2000));
    for (const char ch : QByteArray("0944 123 456")) QTest::keyClick(&d.view, ch);
    QTest::keyClick(&d.view, Qt::Key_Return);

    ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-saved"); }, 2000));
    EXPECT_FALSE(d.shown("checkin-phone-capture"));
    ASSERT_EQ(d.updates.size(), 1);
    EXPECT_EQ(d.updates[0].first, QStringLiteral("m-7"));
    EXPECT_EQ(d.updates[0].second.phone, QStringLiteral("+963944123456"));
    EXPECT_EQ(d.messages, QStringList{QStringLiteral("Number saved; send the card from the member's page.")});
    // The prompt is done: the allowed panel closes 4 s later.
    EXPECT_TRUE(d.screen->dismissPending());
    d.timers.advance(4000);
    EXPECT_FALSE(d.screen->hasOutcome());
}

TEST(MembersViewsAddPhoneScreen, LaterHidesTheFormAndTheCheckinRoleGetsNone)
{
    Desk d(true);
    ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
    test::await(d.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::manual));
    ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-later"); }, 2000));
    QQuickItem* later = d.find("checkin-phone-later");
    QTest::mouseClick(&d.view, Qt::LeftButton, {},
                      later->mapToScene(QPointF(later->width() / 2, later->height() / 2)).toPoint());
    ASSERT_TRUE(test::spinUntil([&] { return d.find("checkin-phone-capture") == nullptr; }, 2000));
    EXPECT_TRUE(d.updates.isEmpty());
    EXPECT_TRUE(d.screen->dismissPending());

    Desk checkinRole(false);
    ASSERT_NE(checkinRole.screen, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&checkinRole.view));
    test::await(checkinRole.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::manual));
    ASSERT_TRUE(test::spinUntil([&] { return checkinRole.shown("checkin-verdict"); }, 2000));
    EXPECT_EQ(checkinRole.find("checkin-phone-capture"), nullptr);
    EXPECT_FALSE(checkinRole.screen->dismissPending());
}

// In a window too short for the whole panel, Tab from the number reaches "Later" and
// brings it into view above the buttons that stay in place.
TEST(MembersViewsAddPhoneScreen, TabBringsLaterIntoViewInAShortWindow)
{
    Desk d(true, QSize(480, 620));
    ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
    test::await(d.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::manual));
    ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-later"); }, 2000));
    QQuickItem* later = d.find("checkin-phone-later");
    QQuickItem* next = d.find("checkin-next");
    ASSERT_NE(next, nullptr);
    const auto top = [](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).y(); };
    ASSERT_GT(top(later) + later->height(), top(next));  // under the buttons at first

    auto* input = d.find("checkin-phone-field")->property("field").value<QQuickItem*>();
    d.view.requestActivate();
    input->forceActiveFocus();
    ASSERT_TRUE(test::spinUntil([&] { return input->hasActiveFocus(); }, 2000));
    for (int i = 0; i < 6 && !later->hasActiveFocus(); ++i) QTest::keyClick(&d.view, Qt::Key_Tab);
    ASSERT_TRUE(later->hasActiveFocus());
    EXPECT_LE(top(later) + later->height(), top(next));
    EXPECT_GE(top(later), 0);
}

// A message shown while the number is typed (its error, say) stands clear of the number
// field, above the buttons, even where the panel fills the window's lower half.
TEST(MembersViewsAddPhoneScreen, ASnackBarLeavesTheNumberFieldInSight)
{
    for (const QSize size : {QSize(600, 900), QSize(480, 620)}) {
        SCOPED_TRACE(size.width());
        Desk d(true, size);
        ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
        test::await(d.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::manual));
        ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-capture"); }, 2000));
        test::spinFor(400);  // the result has risen
        QQuickItem* field = d.find("checkin-phone-field");
        QQuickItem* root = d.view.rootObject();
        // Placed as the window's snack bar host places a bar: 24 px in and 48 px high.
        const qreal barHeight = 48, margin = 24;
        frame::SnackBar placement;
        const qreal lift = placement.bottomOffset(root, margin, root->width() - 2 * margin, barHeight, margin);
        const QRectF bar(margin, root->height() - lift - barHeight, root->width() - 2 * margin, barHeight);
        const QRectF shown = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        EXPECT_FALSE(bar.intersects(shown)) << "bar top " << bar.top() << ", field " << shown.top() << "-" << shown.bottom();
        EXPECT_GE(bar.top(), 0);
    }
}

}  // namespace
}  // namespace korvane::membersviews

namespace korvane::membersviews {
namespace {

// Today's visits sheet: opens at 60 % of the screen, follows a drag of its handle, and
// a drag below a quarter of the screen closes it.
TEST(MembersViewsVisitsSheetView, DragResizesAndDragDownCloses)
{
    Desk d(true);
    ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
    QObject* sheet = nullptr;
    for (QObject* o : d.view.rootObject()->children()) {
        if (QString::fromLatin1(o->metaObject()->className()).startsWith(QLatin1String("TodayVisitsSheet"))) sheet = o;
    }
    ASSERT_NE(sheet, nullptr);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
    EXPECT_DOUBLE_EQ(sheet->property("height").toDouble(), 540);  // 60 % of 900

    auto* content = sheet->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    QQuickItem* handle = test::findItemNamed(content, QStringLiteral("today-sheet-handle"));
    ASSERT_NE(handle, nullptr);
    const auto dragBy = [&](int dy) {
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, 8)).toPoint();
        QTest::mousePress(&d.view, Qt::LeftButton, {}, from);
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(&d.view, from + QPoint(0, dy * i / steps));
        QTest::mouseRelease(&d.view, Qt::LeftButton, {}, from + QPoint(0, dy));
    };

    dragBy(-300);  // a third of the screen up: 60 % + 33 %
    EXPECT_NEAR(sheet->property("height").toDouble(), 840, 1);
    EXPECT_TRUE(sheet->property("visible").toBool());

    dragBy(700);  // far below a quarter of the screen
    EXPECT_NEAR(sheet->property("height").toDouble(), 225, 1);
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->property("visible").toBool(); }, 3000));

    // Opened again, it starts at 60 %.
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
    EXPECT_DOUBLE_EQ(sheet->property("height").toDouble(), 540);
}

}  // namespace
}  // namespace korvane::membersviews
