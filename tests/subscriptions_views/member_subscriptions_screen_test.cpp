// The subscriptions section as the member page shows it: who sees which buttons, and the
// editor sheet opened from a row and from the page's "Edit start date".
#include "app/members/views/member_detail.h"
#include "app/subscriptions/views/member_subscriptions.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace korvane::subscriptionsviews {
namespace member_subscriptions_screen_test {

// A call without an hour means 09:00 UTC, so kNow and the rows below share one time of day and
// their dates alone decide which row is running.
db::DateTime utc(int y, int m, int d, int h = 9)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC));
}

frame::GymContext english()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

const db::DateTime kNow = utc(2025, 3, 10);

// Plan id 1 is fixed here, and it is the trailing 1 in the update lines the tests expect, such as
// "update s-1 1".
db::SubscriptionRow sub(const char* id, db::DateTime starts, db::DateTime ends, db::SubscriptionStatus status)
{
    db::SubscriptionRow s;
    s.id = QString::fromLatin1(id);
    s.memberId = QStringLiteral("m-1");
    s.planId = 1;
    s.startsAt = starts;
    s.endsAt = ends;
    s.status = status;
    return s;
}

// Three rows around kNow, 10 March: s-2 starts on the 20th, s-1 runs from the 1st to the 31st, and
// s-0 is cancelled. Together they cover two rows an owner may edit and one that nobody may.
members::MemberDetail hala()
{
    members::MemberDetail d;
    d.member.id = QStringLiteral("m-1");
    d.member.name = QStringLiteral("Hala Mansour");
    d.member.membershipNumber = QStringLiteral("117");
    d.member.gender = db::Gender::f;
    d.subscriptions = {sub("s-2", utc(2025, 3, 20), utc(2025, 4, 19), db::SubscriptionStatus::upcoming),
                       sub("s-1", utc(2025, 3, 1), utc(2025, 3, 31), db::SubscriptionStatus::active),
                       sub("s-0", utc(2025, 1, 1), utc(2025, 1, 31), db::SubscriptionStatus::cancelled)};
    d.state.status = members::MembershipStatus::upcoming;
    // The state points at the first row of the list, so the order above matters: s-2 has to stay
    // first for the upcoming status to agree with its subscription.
    d.state.subscription = d.subscriptions.first();
    return d;
}

// Builds a real window from a line of QML and finds, shows and clicks its items. The engine is
// declared before the root object, so the root is destroyed first, while its engine still exists.
struct Window {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    QString errors;
    explicit Window(const QString& body)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The body replaces %1 and has to give its item the id s, because the window's screen
        // alias points at that id.
        component.setData(QStringLiteral("import QtQuick\nimport Korvane.Members\nimport Korvane.Subscriptions\n"
                                         "Window { width: 1024; height: 768; property alias screen: s\n  %1 }")
                              .arg(body)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/subscriptions-section-test.qml")));
        root.reset(component.create());
        // When the QML does not compile, create() returns null and window and screen stay null.
        // Tests therefore assert on screen first and print this text if it is null.
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (window) screen = root->property("screen").value<QQuickItem*>();
    }
    // Dereferences window without a check, so screen has to be asserted before the first lookup.
    QQuickItem* find(const QString& name) const { return test::findItemNamed(window->contentItem(), name); }
    // An item that does not exist counts as not visible, so a test may ask about a button the QML
    // did not create for this user.
    bool visible(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    // Clicks the middle of the item, turned into window coordinates: an item 40 wide and 20 high
    // is hit at its own (20, 10). The item must exist and already be at its final place.
    void click(QQuickItem* item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

// Records the repository calls; the sheet's Save closes with the row's own dates.
QStringList* wire(MemberSubscriptionsController* c)
{
    // The list lives on the heap because the update port keeps writing to it after this function
    // returns. It is deleted with the controller, so the returned pointer is good only while the
    // window lives.
    auto* calls = new QStringList;
    QObject::connect(c, &QObject::destroyed, [calls] { delete calls; });
    SectionPorts p;
    // Both dates are ignored and a missing plan is written as -1; the tests check which row is
    // saved and with which plan.
    p.update = [calls](QString id, db::DateTime, std::optional<qint64> plan, db::DateTime) -> QCoro::Task<void> {
        calls->append(QStringLiteral("update %1 %2").arg(id).arg(plan.value_or(-1)));
        co_return;
    };
    // With no plans offered, the editor has nothing to choose from, which is why its plan field is
    // expected to be hidden.
    p.offeredPlans = [] { return QList<db::PlanRow>{}; };
    p.showMessage = [](const QString&) {};
    c->setPorts(std::move(p));
    return calls;
}

TEST(SubscriptionsSectionScreen, OwnerEditsARowStaffSeesNoActions)
{
    // Both roles get a window of their own, so nothing opened or recorded for one reaches the
    // other.
    for (const bool owner : {false, true}) {
        SCOPED_TRACE(owner ? "owner" : "staff");
        Window w(QStringLiteral("MemberSubscriptionsSection { id: s; x: 16; width: 700 }"));
        ASSERT_NE(w.screen, nullptr) << w.errors.toStdString();
        auto* c = qobject_cast<MemberSubscriptionsController*>(w.screen->property("controller").value<QObject*>());
        ASSERT_NE(c, nullptr);
        QStringList* calls = wire(c);
        c->show(hala(), english(), true, owner, kNow);
        ASSERT_TRUE(w.show());

        EXPECT_EQ(w.visible(QStringLiteral("subscriptions-freeze")), owner);
        EXPECT_EQ(w.visible(QStringLiteral("subscription-edit-s-1")), owner);
        EXPECT_EQ(w.visible(QStringLiteral("subscription-edit-s-2")), owner);
        // The cancelled row has no edit button for either role, the owner included.
        EXPECT_FALSE(w.visible(QStringLiteral("subscription-edit-s-0")));
        if (!owner) continue;

        w.click(w.find(QStringLiteral("subscription-edit-s-1")));
        auto* sheet = w.screen->findChild<QObject*>(QStringLiteral("subscription-editor-sheet"));
        ASSERT_NE(sheet, nullptr);
        // The click on Save goes to a point in the window, so the sheet has to report itself
        // opened before that point is looked up.
        ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
        EXPECT_TRUE(w.visible(QStringLiteral("subscription-edit-start")));
        EXPECT_TRUE(w.visible(QStringLiteral("subscription-edit-end")));
        EXPECT_FALSE(w.visible(QStringLiteral("subscription-edit-plan")));  // no plan offered
        QQuickItem* save = w.find(QStringLiteral("subscription-edit-save"));
        ASSERT_NE(save, nullptr);
        w.click(save);
        ASSERT_TRUE(test::spinUntil([&] { return !calls->isEmpty(); }, 3000));
        // Comparing the whole list also proves that one click made one update.
        EXPECT_EQ(*calls, QStringList{QStringLiteral("update s-1 1")});
        EXPECT_TRUE(test::spinUntil([&] { return !sheet->property("visible").toBool(); }, 3000));
    }
}

// The member page reaches the section through its URL; its "Edit start date" opens the
// editor on the upcoming subscription.
TEST(SubscriptionsSectionScreen, MemberPageEditStartOpensTheEditor)
{
    Window w(QStringLiteral("MemberDetailScreen { id: s; anchors.fill: parent }"));
    ASSERT_NE(w.screen, nullptr) << w.errors.toStdString();
    auto* detail = qobject_cast<membersviews::MemberDetailController*>(w.screen->property("detail").value<QObject*>());
    ASSERT_NE(detail, nullptr);
    detail->show(hala(), english(), true, true);
    ASSERT_TRUE(w.show());
    QQuickItem* loader = w.find(QStringLiteral("member-subscriptions-section"));
    ASSERT_NE(loader, nullptr);
    // The section is created by its loader some time after the page, and its controller cannot be
    // wired before it exists.
    ASSERT_TRUE(test::spinUntil([&] { return loader->property("item").value<QObject*>() != nullptr; }, 3000));
    auto* c = qobject_cast<MemberSubscriptionsController*>(
        loader->property("item").value<QObject*>()->property("controller").value<QObject*>());
    ASSERT_NE(c, nullptr);
    QStringList* calls = wire(c);
    // The section is filled directly with the fixed kNow, so s-2 is still upcoming whatever day
    // the test runs.
    c->show(hala(), english(), true, true, kNow);

    QQuickItem* editStart = w.find(QStringLiteral("member-edit-start"));
    ASSERT_NE(editStart, nullptr);
    ASSERT_TRUE(editStart->isVisible());
    w.click(editStart);
    // Declared outside the lambda so that the button found in the last round of waiting is the one
    // clicked below.
    QQuickItem* save = nullptr;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            save = w.find(QStringLiteral("subscription-edit-save"));
            return save && save->isVisible();
        },
        3000));
    w.click(save);
    ASSERT_TRUE(test::spinUntil([&] { return !calls->isEmpty(); }, 3000));
    // The saved row is s-2, the one in the member's state, although s-1 is the one running at
    // kNow.
    EXPECT_EQ(*calls, QStringList{QStringLiteral("update s-2 1")});
}

}  // namespace member_subscriptions_screen_test
}  // namespace korvane::subscriptionsviews
