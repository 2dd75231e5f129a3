/*
 * Remembers the last departure, its tag, window rectangle and time, and gives that rectangle to a
 * matching arrival. depart overwrites what was there, so only the latest departure can start a
 * flight.
 */
#include "app/frame/views/hero_flight.h"

#include "app/frame/views/theme.h"

#include <QQuickItem>

namespace korvane::frame {

bool heroFlightRuns(const QString& departedTag, qint64 msSinceDeparture, const QString& arrivingTag, bool reduceMotion)
{
    if (reduceMotion || departedTag.isEmpty() || departedTag != arrivingTag) return false;
    return msSinceDeparture >= 0 && msSinceDeparture <= kHeroDepartureLifetimeMs;
}

HeroFlights::HeroFlights(QObject* parent) : QObject(parent) {}

HeroFlights* HeroFlights::instance()
{
    static HeroFlights* flights = new HeroFlights;
    return flights;
}

HeroFlights* HeroFlights::create(QQmlEngine*, QJSEngine*)
{
    HeroFlights* f = instance();
    QJSEngine::setObjectOwnership(f, QJSEngine::CppOwnership);
    return f;
}

void HeroFlights::depart(const QString& tag, QQuickItem* item)
{
    if (!item) return;
    tag_ = tag;
    from_ = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    since_.start();
}

QRectF HeroFlights::arrive(const QString& tag)
{
    // The tag is cleared before the checks, so an arrival with another tag uses the departure up
    // too.
    const QString departed = std::exchange(tag_, QString());
    // With no departure yet the age is -1, which heroFlightRuns rejects.
    const qint64 age = since_.isValid() ? since_.elapsed() : -1;
    if (!heroFlightRuns(departed, age, tag, Theme::instance()->reduceMotion()) || from_.isEmpty()) return {};
    emit flightStarted(tag);
    return from_;
}

}  // namespace korvane::frame
