// The sale form as the desk sees it: Continue opens the cash confirmation, and only
// "received" writes the sale.
#include "app/subscriptions/views/subscription_form.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

namespace korvane::subscriptionsviews {
namespace {

// Loads the screen into a window from inline QML. When loading fails, window and screen stay null
// and errors holds the reason, so a test must check screen before it uses anything else. The root
// is declared after the engine and is therefore destroyed before it.
struct SalePage {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    QString errors;
    explicit SalePage(QSize size)
    {
        // Lets the engine find the Korvane.Subscriptions module among the compiled-in resources;
        // without the path the import in the text below may not resolve.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The alias publishes the form screen as a property of the window, which is how the
        // constructor reaches it after creation.
        component.setData(QStringLiteral("import QtQuick\nimport Korvane.Subscriptions\n"
                                         "Window { width: %1; height: %2; property alias screen: s\n"
                                         "  SubscriptionFormScreen { id: s; anchors.fill: parent } }")
                              .arg(size.width())
                              .arg(size.height())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/sale-page-test.qml")));
        root.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (window) screen = root->property("screen").value<QQuickItem*>();
    }
    // Needs a loaded window, since the search starts at its content item.
    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(window->contentItem(), QString::fromLatin1(name));
    }
    // Mouse events take window positions, so the item's centre is mapped to the scene first. The
    // item must exist.
    void click(QQuickItem* item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

members::MemberDetail hala()
{
    members::MemberDetail d;
    d.member.id = QStringLiteral("17");
    d.member.name = QStringLiteral("Hala Mansour");
    d.member.membershipNumber = QStringLiteral("117");
    d.member.gender = db::Gender::f;
    return d;
}

db::PlanRow month()
{
    db::PlanRow p;
    p.id = 1;
    p.name = QStringLiteral("Month");
    p.type = db::PlanType::membership;
    p.durationDays = 30;
    p.price = 300000;
    return p;
}

TEST(SaleFormScreen, OnlyReceivedOnTheConfirmationWritesTheSale)
{
    SalePage page(QSize(1024, 768));
    ASSERT_NE(page.screen, nullptr) << page.errors.toStdString();
    auto* form = qobject_cast<SubscriptionFormController*>(page.screen->property("form").value<QObject*>());
    ASSERT_NE(form, nullptr);
    // Counts calls of the sell port, which stands in for the repository; the coroutine completes
    // without ever suspending.
    int sales = 0;
    SaleFormPorts p;
    p.sell = [&sales](QString, db::PlanRow, qint64,
                      std::optional<db::DateTime>) -> QCoro::Task<subscriptions::SubscriptionSaleResult> {
        ++sales;
        co_return subscriptions::SubscriptionSaleResult{QStringLiteral("pay-1")};
    };
    p.language = [] { return QStringLiteral("en"); };
    form->setPorts(std::move(p));
    form->showPlans({month()});
    form->showDetail(hala());
    page.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.window));

    QObject* sheet = page.screen->findChild<QObject*>(QStringLiteral("subscription-confirm-sheet"));
    ASSERT_NE(sheet, nullptr);
    // Waits for the button to be enabled before the click, since a disabled button would ignore
    // it, and then for the sheet to report that it is open, so the next click meets a sheet that
    // is ready.
    const auto openSheet = [&] {
        QQuickItem* next = page.find("subscription-continue");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(test::spinUntil([&] { return next->isEnabled(); }, 2000));
        page.click(next);
        ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
    };
    const auto closed = [&] { return !sheet->property("visible").toBool(); };

    // Back, then Escape: nothing written, nothing busy.
    openSheet();
    page.click(page.find("subscription-confirm-back"));
    ASSERT_TRUE(test::spinUntil(closed, 3000));
    openSheet();
    QTest::keyClick(page.window, Qt::Key_Escape);
    ASSERT_TRUE(test::spinUntil(closed, 3000));
    // Gives a write that was wrongly started time to run before the counter is read.
    test::spinFor(50);
    EXPECT_EQ(sales, 0);
    EXPECT_FALSE(form->saving());

    // Opening the sheet a third time also shows that two dismissals leave the form usable.
    openSheet();
    page.click(page.find("subscription-confirm-received"));
    ASSERT_TRUE(test::spinUntil([&] { return sales > 0; }, 3000));
    // The wait above ends at the first sale, so this checks that one click has not sold twice by
    // then.
    EXPECT_EQ(sales, 1);
}

}  // namespace
}  // namespace korvane::subscriptionsviews
