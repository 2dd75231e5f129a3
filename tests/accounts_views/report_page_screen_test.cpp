// The report pages in the whole app, opened and closed through the router as the owner's
// desk does: a saved copy of thousands of members shows only the rows in view, reaches
// its last member, and leaves nothing of the page behind once it closes.
#include "app/accounts/data/report_cache.h"
#include "app/accounts/views/report_page.h"
#include "app/server/report_models.h"
#include "support/async_test.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

#include <algorithm>

namespace korvane {
namespace {

// The whole app signed in as the owner, in English, on Accounts in a 1024 x 768 window.
struct OwnerDesk : test::SignedInDesk {
    OwnerDesk()
        : SignedInDesk(test::DeskSetup().in(QStringLiteral("en")).at(QStringLiteral("/accounts")).sized(1024, 768).withReducedMotion())
    {
        show();
    }

    // A saved copy of the expiring list: `count` members, "Member 0" first.
    void saveExpiring(int count)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonArray items;
        for (int i = 0; i < count; ++i) {
            server::ReportMember m;
            m.id = QStringLiteral("m-%1").arg(i);
            m.membershipNumber = QString::number(i + 1);
            m.name = QStringLiteral("Member %1").arg(i);
            server::ReportSubscription s;
            s.id = QStringLiteral("s-%1").arg(i);
            s.memberId = m.id;
            s.planId = 1;
            s.startsAt = now.addDays(-27);
            s.endsAt = now.addDays(3);
            m.currentSubscription = s;
            items.append(m.toJson());
        }
        test::await(accounts::writeReportCache(app->container->read(frame::appDatabaseProvider),
                                               QStringLiteral("expiring:7"), QJsonObject{{"items", items}},
                                               now.addSecs(-600)));
    }

    void go(const char* route) { app->controller->router()->go(QString::fromLatin1(route)); }

    // Every item of the window (shown or not) named `name`.
    QList<QQuickItem*> everyNamed(const char* name) const
    {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String(name)) out << item;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(view->contentItem());
        return out;
    }
    // The report page's controller: a QObject child of an item the router made.
    accounts::ReportPageController* reportPage() const
    {
        std::function<accounts::ReportPageController*(QQuickItem*)> walk =
            [&](QQuickItem* item) -> accounts::ReportPageController* {
            if (auto* c = item->findChild<accounts::ReportPageController*>(QString(), Qt::FindDirectChildrenOnly)) return c;
            for (QQuickItem* child : item->childItems()) {
                if (auto* c = walk(child)) return c;
            }
            return nullptr;
        };
        return walk(view->contentItem());
    }
};

// The titles of the rows that exist.
QStringList titles(const QList<QQuickItem*>& rows)
{
    QStringList out;
    for (QQuickItem* row : rows) out << row->property("title").toString();
    return out;
}

TEST(ReportPageScreen, ALongListMakesOnlyTheRowsInViewAndClosingLeavesNoneBehind)
{
    constexpr int kMembers = 3000;
    OwnerDesk desk;
    ASSERT_EQ(desk.view->status(), QQuickView::Ready);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    desk.saveExpiring(kMembers);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        desk.go("/accounts/expiring");
        ASSERT_TRUE(test::spinUntil([&] { return !desk.everyNamed("report-row").isEmpty(); }, 10000));
        QPointer<accounts::ReportPageController> page = desk.reportPage();
        ASSERT_TRUE(page);
        QPointer<QAbstractItemModel> model = page->rowsModel();
        EXPECT_EQ(model->rowCount(), kMembers);
        const QList<QQuickItem*> shown = desk.everyNamed("report-row");
        // A 768-pixel window holds about ten rows of 72.
        EXPECT_LT(shown.size(), 60) << "rows made for a list of " << kMembers;
        EXPECT_TRUE(titles(shown).contains(QStringLiteral("Member 0")));

        // The end of the list is reached by scrolling; the rows there come from the report.
        QQuickItem* list = desk.everyNamed("report-list").value(0);
        ASSERT_TRUE(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        ASSERT_TRUE(test::spinUntil([&] {
            return titles(desk.everyNamed("report-row")).contains(QStringLiteral("Member %1").arg(kMembers - 1));
        }));
        EXPECT_LT(desk.everyNamed("report-row").size(), 60);

        QList<QPointer<QQuickItem>> rows;
        for (QQuickItem* row : desk.everyNamed("report-row")) rows << row;
        desk.go("/accounts");
        ASSERT_TRUE(test::spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !page && !model && std::none_of(rows.begin(), rows.end(), [](const auto& r) { return !r.isNull(); });
        })) << "the closed page still holds " << desk.everyNamed("report-row").size() << " rows";
        EXPECT_TRUE(desk.everyNamed("report-row").isEmpty());
    }
}

}  // namespace
}  // namespace korvane
