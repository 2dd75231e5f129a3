// The member page and the member form as a desk PC shows them: the delete
// confirmation reachable inside the window, and no Save before the edited member is in.
#include "app/members/views/member_detail.h"
#include "app/members/views/member_form.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest/QTest>

#include <qcoro/qcorotimer.h>

namespace korvane::membersviews {
namespace {

frame::GymContext english()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

// Through the visual tree, the window's overlay (sheets) included: items a Repeater or
// a popup makes are not QObject children of the screen.
using test::findItemNamed;

// A page placed in its window as the shell places it: beside the side menu and under
// the sync bar, so a sheet that measures from the page instead of the window shows.
struct Page {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    QString errors;
    Page(const char* type, QSize size, const QVariantMap& args = {})
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            QStringLiteral("import QtQuick\nimport Korvane.Members\n"
                           "Window { width: %1; height: %2; property alias screen: s\n"
                           "  %3 { id: s; x: 96; y: 48; width: parent.width - 96; height: parent.height - 48 } }")
                .arg(size.width())
                .arg(size.height())
                .arg(QLatin1String(type))
                .toUtf8(),
            QUrl(QStringLiteral("qrc:/members-page-test.qml")));
        root.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        screen = root->property("screen").value<QQuickItem*>();
        if (screen && !args.isEmpty()) screen->setProperty("args", args);
    }
    bool ready() const { return screen != nullptr; }
    QQuickItem* find(const char* name) const { return findItemNamed(window->contentItem(), QString::fromLatin1(name)); }
    template <typename T>
    T* controller(const char* property) const
    {
        return qobject_cast<T*>(screen->property(property).value<QObject*>());
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    void click(QQuickItem* item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

members::MemberDetail rami()
{
    members::MemberDetail d;
    d.member.id = QStringLiteral("m-1");
    d.member.name = QStringLiteral("Rami Haddad");
    d.member.membershipNumber = QStringLiteral("17");
    d.member.phone = QStringLiteral("+963944123456");
    d.member.gender = db::Gender::m;
    d.member.notes = QStringLiteral("back pain");
    d.state.status = members::MembershipStatus::none;
    return d;
}

// The owner's delete: the sheet's confirm button lies wholly inside the window at the
// desk sizes, and pressing it deletes the member once.
TEST(MembersViewsDetailScreen, DeleteConfirmationLiesInsideTheWindow)
{
    for (const QSize size : {QSize(1024, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Page page("MemberDetailScreen", size);
        ASSERT_TRUE(page.ready()) << page.errors.toStdString();
        auto* detail = page.controller<MemberDetailController>("detail");
        ASSERT_NE(detail, nullptr);
        QStringList deleted;
        detail->deleteMember = [&deleted](QString id) -> QCoro::Task<void> {
            deleted.append(id);
            co_return;
        };
        detail->show(rami(), english(), true, true);
        ASSERT_TRUE(page.show());

        QQuickItem* action = page.find("member-delete");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isVisible());
        page.click(action);
        QObject* sheet = page.screen->findChild<QObject*>(QStringLiteral("member-delete-sheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));

        QQuickItem* confirm = page.find("member-delete-confirm");
        ASSERT_NE(confirm, nullptr);
        const QRectF button = confirm->mapRectToScene(QRectF(0, 0, confirm->width(), confirm->height()));
        const QRectF window(QPointF(0, 0), QSizeF(size));
        EXPECT_GE(button.height(), 44);
        EXPECT_TRUE(window.contains(button))
            << "confirm at " << button.x() << "," << button.y() << " " << button.width() << "x" << button.height();
        page.click(confirm);
        ASSERT_TRUE(test::spinUntil([&] { return !deleted.isEmpty(); }, 2000));
        EXPECT_EQ(deleted, QStringList{QStringLiteral("m-1")});
    }
}

// Editing: until the member has loaded there is no Save to press; once loaded the form
// holds the stored values and Save is there.
TEST(MembersViewsFormScreen, EditShowsNoSaveBeforeTheMemberLoads)
{
    Page page("MemberFormScreen", QSize(1024, 768), {{QStringLiteral("memberId"), QStringLiteral("m-1")}});
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    auto* form = page.controller<MemberFormController>("form");
    ASSERT_NE(form, nullptr);
    QTimer gate;  // the load waits for its timeout
    gate.setSingleShot(true);
    gate.start(3600 * 1000);
    MemberFormPorts p;
    p.load = [&gate](QString) -> QCoro::Task<std::optional<members::MemberDetail>> {
        co_await gate;
        co_return rami();
    };
    p.findDuplicate = [](bool, bool, std::optional<QString>, QString,
                         std::optional<QString>) -> QCoro::Task<std::optional<members::DuplicateHit>> {
        co_return std::nullopt;
    };
    p.language = [] { return QStringLiteral("en"); };
    p.country = [] { return QStringLiteral("SY"); };
    p.gymContext = [] { return english(); };
    form->setPorts(std::move(p));
    ASSERT_TRUE(page.show());

    const auto activeSave = [&page] {
        QQuickItem* save = page.find("member-save");
        return save && save->isVisible() && save->isEnabled() && save->opacity() > 0;
    };
    EXPECT_FALSE(form->loaded());
    EXPECT_FALSE(activeSave());

    gate.start(0);
    ASSERT_TRUE(test::spinUntil([&] { return form->loaded(); }, 2000));
    ASSERT_TRUE(test::spinUntil(activeSave, 2000));
    QQuickItem* name = page.find("member-name");
    ASSERT_NE(name, nullptr);
    // The fields are filled on the next turn of the event loop after the member is in.
    EXPECT_TRUE(
        test::spinUntil([&] { return name->property("text").toString() == QStringLiteral("Rami Haddad"); }, 2000))
        << name->property("text").toString().toStdString();
}

}  // namespace
}  // namespace korvane::membersviews
