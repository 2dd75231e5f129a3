// When a shared element flies between pages, and from where.
#include "app/frame/views/hero_flight.h"
#include "app/frame/views/theme.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

namespace korvane::frame {
namespace {

// The departed tag has to equal the arriving one in full: "member-photo-17" shares most of its
// text with "member-photo-7" and still gets no flight.
TEST(HeroFlight, RunsOnlyForTheTagThatLeftRecentlyWithMotion)
{
    struct Case {
        const char* name;
        const char* departed;
        qint64 ms;
        const char* arriving;
        bool reduceMotion;
        bool flies;
    };
    // The lifetime bound is inclusive: a departure exactly kHeroDepartureLifetimeMs old flies, one
    // millisecond older does not. A time of -1 means no departure was recorded, so it must not
    // count as very recent.
    const Case cases[] = {
        {"same tag, just left", "member-photo-7", 0, "member-photo-7", false, true},
        {"same tag, at the lifetime", "member-photo-7", kHeroDepartureLifetimeMs, "member-photo-7", false, true},
        {"reduced motion", "member-photo-7", 10, "member-photo-7", true, false},
        {"another member", "member-photo-7", 10, "member-photo-17", false, false},
        {"nothing left", "", 10, "member-photo-", false, false},
        {"left too long ago", "member-photo-7", kHeroDepartureLifetimeMs + 1, "member-photo-7", false, false},
        {"no departure time", "member-photo-7", -1, "member-photo-7", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            heroFlightRuns(QString::fromLatin1(c.departed), c.ms, QString::fromLatin1(c.arriving), c.reduceMotion),
            c.flies)
            << c.name;
    }
}

// A departure serves one arrival: a second page with the same photo, or a page of
// another member in between, gets no flight.
TEST(HeroFlight, ADepartureServesOneArrival)
{
    // The theme is one object for the whole process and may take reduced motion from the desktop,
    // which would suppress the flight expected below.
    Theme::instance()->setReduceMotion(false);
    HeroFlights& flights = *HeroFlights::instance();
    QSignalSpy started(&flights, &HeroFlights::flightStarted);
    QQuickItem list;
    // The parent sits at the origin, so the row's own position and size are also the rectangle
    // that the flight starts from.
    QQuickItem row(&list);
    row.setPosition(QPointF(16, 200));
    row.setSize(QSizeF(40, 40));

    flights.depart(QStringLiteral("member-photo-3"), &row);
    EXPECT_EQ(flights.arrive(QStringLiteral("member-photo-3")), QRectF(16, 200, 40, 40));
    EXPECT_TRUE(flights.arrive(QStringLiteral("member-photo-3")).isEmpty());
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started[0][0].toString(), QStringLiteral("member-photo-3"));

    // An arrival with the wrong tag uses the departure up too, so the right tag coming second
    // finds nothing and the signal count stays at 1.
    flights.depart(QStringLiteral("member-photo-3"), &row);
    EXPECT_TRUE(flights.arrive(QStringLiteral("member-photo-4")).isEmpty());
    EXPECT_TRUE(flights.arrive(QStringLiteral("member-photo-3")).isEmpty());
    EXPECT_EQ(started.count(), 1);
}

}  // namespace
}  // namespace korvane::frame
