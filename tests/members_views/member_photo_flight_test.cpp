// Opening a member from the list: the row's photo flies to the member page's header,
// and stays put when the desk asks for reduced motion.
#include "app/frame/views/hero_flight.h"
#include "app/frame/views/theme.h"
#include "app/members/data/members_providers.h"
#include "support/async_test.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace korvane {
namespace {

// The whole app signed in as the owner, in English, on the members list with one member.
struct MembersDesk : test::SignedInDesk {
    QString memberId;

    MembersDesk() : SignedInDesk(test::DeskSetup().in(QStringLiteral("en")).at(QStringLiteral("/members")))
    {
        members::MemberEditInput in;
        in.name = QStringLiteral("Hala Mansour");
        memberId = test::await(container().read(members::membersRepositoryProvider).repository().create(in));
        show();
    }

    // The member's photo shown in a list row (false) or in the page header (true).
    QQuickItem* avatar(bool header) const
    {
        return findIn(view->contentItem(), [&](QQuickItem* i) {
            return i->property("heroTag").toString() == QStringLiteral("member-photo-") + memberId
                   && i->property("heroLanding").toBool() == header;
        });
    }
    QQuickItem* flight() const
    {
        return findIn(view->contentItem(),
                      [](QQuickItem* i) { return i->objectName() == QLatin1String("hero-flight"); });
    }
};

TEST(MembersViewsPhotoFlight, OpeningAMemberFliesTheRowPhotoUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "motion");
        MembersDesk desk;
        ASSERT_EQ(desk.view->status(), QQuickView::Ready);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
        frame::Theme::instance()->setReduceMotion(reduceMotion);
        QSignalSpy started(frame::HeroFlights::instance(), &frame::HeroFlights::flightStarted);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (row = desk.avatar(false)) != nullptr; }, 3000));

        desk.click(row);
        ASSERT_TRUE(test::spinUntil([&] { return desk.location() == "/members/" + desk.memberId; }, 3000));
        QQuickItem* header = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (header = desk.avatar(true)) != nullptr; }, 3000));
        if (reduceMotion) {
            test::spinFor(100);
            EXPECT_EQ(started.count(), 0);
            EXPECT_EQ(desk.flight(), nullptr);
        } else {
            ASSERT_TRUE(test::spinUntil([&] { return started.count() == 1; }, 3000));
            EXPECT_EQ(started[0][0].toString(), "member-photo-" + desk.memberId);
            EXPECT_NE(desk.flight(), nullptr);
            // The flight lands and leaves the header's photo in its place.
            ASSERT_TRUE(test::spinUntil([&] { return desk.flight() == nullptr; }, 3000));
            EXPECT_EQ(started.count(), 1);
        }
    }
    frame::Theme::instance()->setReduceMotion(false);
}

}  // namespace
}  // namespace korvane
