// The desk at work in the whole app: searching the members list, opening and closing
// pages and sheets writes no warning of the views, and Escape closes what is on top.
#include "app/database/app_database.h"
#include "app/frame/views/messenger.h"
#include "app/frame/views/theme.h"
#include "app/members/data/members_providers.h"
#include "support/async_test.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

namespace korvane {
namespace desk_views_test {  // its helpers share names with other tests of the program

// Every warning written while it lives.
class WarningLog {
public:
    WarningLog()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Assets fetched by scripts/fonts and scripts/icons may be missing from a bare
        // checkout; the app says so and draws on.
        const bool assetNotice = message.startsWith(QLatin1String("icons: ")) || message.startsWith(QLatin1String("fonts: "));
        if (current_ && type != QtDebugMsg && type != QtInfoMsg && !assetNotice) current_->lines << message;
        if (current_ && current_->previous_) current_->previous_(type, context, message);
    }
    static inline WarningLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// The whole app signed in as the owner, on the members list of fifty members, in a
// 1024 x 768 window, with motion on.
struct Desk : test::SignedInDesk {
    QString someone;

    Desk() : SignedInDesk(test::DeskSetup().at(QStringLiteral("/members")).sized(1024, 768))
    {
        // More members than the window shows, so the list makes rows ahead of the scroll.
        const QStringList first{"Hala", "Hadi", "Huda", "Sara", "Samer", "Salma", "Omar", "Ola", "Nour", "Rami"};
        const QStringList last{"Mansour", "Haddad", "Khoury", "Nasser", "Saleh"};
        for (const QString& f : first) {
            for (const QString& l : last) {
                members::MemberEditInput in;
                in.name = f + QLatin1Char(' ') + l;
                someone = test::await(container().read(members::membersRepositoryProvider).repository().create(in));
            }
        }
        frame::Theme::instance()->setReduceMotion(false);
        show();
    }
};

TEST(MembersViewsDesk, SearchingOpeningAndClosingPagesWritesNoViewWarning)
{
    WarningLog log;
    {
        Desk desk;
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        QQuickItem* search = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (search = desk.named("members-search")) != nullptr; }, 5000));
        ASSERT_TRUE(test::spinUntil([&] { return desk.named("members-list") != nullptr; }, 5000));

        // Typed as a clerk types, a letter at a time, then taken back.
        auto* field = search->property("field").value<QQuickItem*>();
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        for (const char* word : {"hal", "sa", "o", "ha"}) {
            for (const char* c = word; *c; ++c) {
                QTest::keyClick(desk.view.get(), *c);
                test::spinFor(15);
            }
            for (const char* c = word; *c; ++c) {
                QTest::keyClick(desk.view.get(), Qt::Key_Backspace);
                test::spinFor(15);
            }
        }

        // A member's page over the list, and back; a page over the whole shell, and back.
        desk.router().push(QStringLiteral("/members/") + desk.someone);
        test::spinFor(400);
        desk.router().pop();
        test::spinFor(400);
        desk.router().pushNamed(QStringLiteral("receipt"), {{QStringLiteral("paymentId"), "p-1"}});
        test::spinFor(400);
        desk.router().pop();
        test::spinFor(400);
        EXPECT_EQ(desk.router().location(), QStringLiteral("/members"));
    }
    EXPECT_TRUE(log.lines.isEmpty()) << qPrintable(log.lines.join(QLatin1Char('\n')));
}

// A snack bar never hides the buttons it reports on: over the list it stands clear of
// "New member" however long its text, and over an open sheet it shows above the sheet
// and its buttons.
TEST(MembersViewsDesk, ASnackBarStandsClearOfButtonsAndSheets)
{
    Desk desk;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    QQuickItem* add = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (add = desk.named("members-new")) != nullptr; }, 5000));
    const auto onScreen = [](QQuickItem* i) { return QRectF(i->mapToScene(QPointF(0, 0)), i->size()); };
    const auto clearOf = [&](QQuickItem* item) {
        QQuickItem* bar = desk.named("snack-bar");
        return bar && bar->opacity() > 0.99 && !onScreen(bar).intersects(onScreen(item));
    };
    frame::Messenger* m = frame::Messenger::instance();
    m->showTextSnack(QStringLiteral("The number is saved; the card goes out with the next sync, ").repeated(2));
    EXPECT_TRUE(test::spinUntil([&] { return clearOf(add); }, 3000));

    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<> {
        answer = co_await m->confirmAction("Delete?", "It goes.", "Delete", "Cancel");
    };
    auto task = ask();
    QQuickItem* close = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (close = desk.named("sheet-close")) != nullptr; }, 3000));
    QQuickItem* sheet = close->parentItem();
    m->showTextSnack(QStringLiteral("Check the highlighted fields"));
    EXPECT_TRUE(test::spinUntil([&] { return clearOf(sheet); }, 3000));
    QQuickItem* bar = desk.named("snack-bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->parentItem()->z(), sheet->z());  // drawn over the sheet, not dimmed under it
    m->hideCurrentSnack();
    QTest::keyClick(desk.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(test::spinUntil([&] { return answer.has_value(); }, 3000));
}

// A sheet over a page closes with Escape or its close button, and leaves the page open;
// Escape without a sheet goes back.
TEST(MembersViewsDesk, EscapeAndTheCloseButtonCloseASheetNotThePage)
{
    Desk desk;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    const QString page = QStringLiteral("/members/") + desk.someone;
    desk.router().push(page);
    ASSERT_TRUE(test::spinUntil([&] { return desk.router().location() == page; }, 3000));
    test::spinFor(300);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await frame::Messenger::instance()->confirmAction("Delete?", "It goes.", "Delete", "Cancel");
        };
        auto task = ask();
        QQuickItem* close = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (close = desk.named("sheet-close")) != nullptr; }, 3000));
        test::spinFor(400);  // the sheet has risen
        if (escape) {
            QTest::keyClick(desk.view.get(), Qt::Key_Escape);
        } else {
            const QPointF at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
            QTest::mouseClick(desk.view.get(), Qt::LeftButton, {}, at.toPoint());
        }
        ASSERT_TRUE(test::spinUntil([&] { return answer.has_value(); }, 3000));
        EXPECT_FALSE(*answer);
        EXPECT_EQ(desk.router().location(), page);
        test::spinFor(400);
    }
    QTest::keyClick(desk.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(test::spinUntil([&] { return desk.router().location() == QStringLiteral("/members"); }, 3000));
}

}  // namespace desk_views_test
}  // namespace korvane
