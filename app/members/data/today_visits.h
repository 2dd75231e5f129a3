#pragma once
// Today's check-ins and drop-ins at the desk, re-read after every write to their tables
// and when midnight passes in the gym's time zone.
#include "app/frame/timers.h"
#include "app/members/data/members_repository.h"

#include <QTimeZone>

#include <memory>

namespace korvane::members {

struct TodayCheckin {
    db::CheckinRow checkin;
    QString memberName;  // "" when the member row is missing
    std::optional<db::Gender> gender;
    bool operator==(const TodayCheckin&) const = default;
};

struct GenderSplit {
    qint64 men = 0;
    qint64 women = 0;
    qint64 unknown = 0;
    qint64 total() const { return men + women + unknown; }
    QString toString() const;
    bool operator==(const GenderSplit&) const = default;
};

// The rows of the day's check-ins query (member name and gender joined) as the list.
QList<TodayCheckin> todayCheckinsOf(const QList<db::ResultRow>& rows);

// Each member with a check-in today counted once, plus every drop-in guest.
GenderSplit genderSplitOf(const QList<TodayCheckin>& checkins, const QList<db::DailyEntryRow>& dropIns);

class TodayVisits : public QObject {
    Q_OBJECT
public:
    TodayVisits(db::AppDatabase& database, Clock clock, const QString& gymTimeZone, frame::TimerService& timers,
                QObject* parent = nullptr);
    ~TodayVisits() override;

    const QList<TodayCheckin>& checkins() const { return checkins_; }
    const QList<db::DailyEntryRow>& dropIns() const { return dropIns_; }
    GenderSplit split() const { return genderSplitOf(checkins_, dropIns_); }
    db::DateTime dayStart() const { return db::DateTime::fromMicrosUtc(dayStart_); }
    // How many times the lists were delivered (both together count once each).
    int deliveries() const { return deliveries_; }

    // Takes the day from the clock again and reads the lists for it.
    void rollOver();

signals:
    void changed();

private:
    void subscribe();
    void scheduleRollOver();

    db::AppDatabase* db_;
    Clock clock_;
    QTimeZone zone_;
    frame::TimerService* timers_;
    std::unique_ptr<frame::TimerHandle> midnight_;
    QObject* subscriptions_ = nullptr;
    qint64 dayStart_ = 0;
    QList<TodayCheckin> checkins_;
    QList<db::DailyEntryRow> dropIns_;
    int deliveries_ = 0;
    quint64 checkinReads_ = 0;   // check-in reads delivered by the database
    quint64 checkinsShown_ = 0;  // the newest of them made into checkins_
};

}  // namespace korvane::members
