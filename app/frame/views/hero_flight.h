#pragma once
// Shared elements between pages: an element that leaves its place (a tapped list row's
// photo) flies to the element with the same tag on the page that opens.
#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QString>

class QQuickItem;

namespace korvane::frame {

// A departure older than this belongs to a navigation that never arrived. Generous: a
// slow desk PC may take a few seconds to read the member and show the page.
inline constexpr qint64 kHeroDepartureLifetimeMs = 3000;

// Whether the element arriving with `arrivingTag` flies from the last departure:
// the same tag, a departure recent enough, and motion not reduced.
bool heroFlightRuns(const QString& departedTag, qint64 msSinceDeparture, const QString& arrivingTag, bool reduceMotion);

class HeroFlights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static HeroFlights* instance();
    static HeroFlights* create(QQmlEngine*, QJSEngine*);

    // The element with `tag` leaves `item`'s place in the window.
    Q_INVOKABLE void depart(const QString& tag, QQuickItem* item);
    // The element with `tag` is in its new place: the window rectangle it flies from, or
    // an empty one when no flight runs. A departure serves one arrival at most.
    Q_INVOKABLE QRectF arrive(const QString& tag);

Q_SIGNALS:
    void flightStarted(const QString& tag);

private:
    explicit HeroFlights(QObject* parent = nullptr);

    QString tag_;
    QRectF from_;
    QElapsedTimer since_;
};

}  // namespace korvane::frame
