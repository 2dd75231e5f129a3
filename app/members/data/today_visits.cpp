/*
 * Keeps live lists of the current gym day's check-ins and drop-in entries and counts men, women
 * and unknown from them. rollOver() fixes the start of the day, opens one database watch per list
 * and sets a timer towards the next day start, which leads back to rollOver(). Check-in rows are
 * turned into list items on the thread pool and swapped in when ready, while drop-in rows are
 * converted in the callback itself. changed() is emitted after either list has been replaced.
 */
#include "app/members/data/today_visits.h"

#include "app/database/instant_order.h"

#include "app/members/core/desk_session.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace korvane::members {

using db::SqlValue;

QString GenderSplit::toString() const
{
    return QStringLiteral("GenderSplit(men: %1, women: %2, unknown: %3)").arg(men).arg(women).arg(unknown);
}

// Repeat check-ins are skipped by member id, but drop-ins are counted row by row. Member A (m)
// checking in twice, member B without a gender and one drop-in guest who is not m give men 1,
// women 1, unknown 1.
GenderSplit genderSplitOf(const QList<TodayCheckin>& checkins, const QList<db::DailyEntryRow>& dropIns)
{
    GenderSplit split;
    auto count = [&split](const std::optional<db::Gender>& g) {
        if (!g) {
            ++split.unknown;
        } else if (*g == db::Gender::m) {
            ++split.men;
        } else {
            ++split.women;
        }
    };
    QSet<QString> seen;
    for (const TodayCheckin& c : checkins) {
        if (!seen.contains(c.checkin.memberId)) {
            seen.insert(c.checkin.memberId);
            count(c.gender);
        }
    }
    for (const db::DailyEntryRow& d : dropIns) {
        count(d.guestGender);
    }
    return split;
}

// Works only on its argument, which lets subscribe() run it on a pool thread. The order of the
// rows is kept.
QList<TodayCheckin> todayCheckinsOf(const QList<db::ResultRow>& rows)
{
    QList<TodayCheckin> list;
    list.reserve(rows.size());
    for (const db::ResultRow& r : rows) {
        TodayCheckin t;
        t.checkin = db::CheckinRow::readRow(r);
        // The value is held in a local because get_if returns a pointer into it.
        const SqlValue name = r.value(u"member_name");
        if (const auto* s = std::get_if<QString>(&name)) {
            t.memberName = *s;
        }
        const SqlValue gender = r.value(u"member_gender");
        // Text that tryParseEnum rejects leaves t.gender empty, so the row ends up under unknown
        // in the split, just like a NULL gender.
        db::Gender g{};
        if (const auto* s = std::get_if<QString>(&gender); s && db::tryParseEnum(*s, g)) {
            t.gender = g;
        }
        list.append(std::move(t));
    }
    return list;
}

// rollOver() already uses the database, clock, zone and timers, so all four have to be set in the
// initializer list. Both lists stay empty until the first results arrive.
TodayVisits::TodayVisits(db::AppDatabase& database, Clock clock, const QString& gymTimeZone,
                         frame::TimerService& timers, QObject* parent)
    : QObject(parent), db_(&database), clock_(std::move(clock)), zone_(gymZone(gymTimeZone)), timers_(&timers)
{
    rollOver();
}

TodayVisits::~TodayVisits() = default;

// dayStart_ must be set first: subscribe() builds its query arguments from it and the timer
// callback compares against it. The lists of the previous day stay visible until the new watches
// deliver.
void TodayVisits::rollOver()
{
    dayStart_ = gymDayStartMicros(clock_().micros(), zone_);
    subscribe();
    scheduleRollOver();
}

void TodayVisits::scheduleRollOver()
{
    const qint64 now = clock_().micros();
    // Microseconds are cut down to milliseconds, and the added 1 keeps the timer from firing just
    // before the day start: 1500 µs left gives 1 + 1 = 2 ms. With ten hours left the first wait is
    // capped at six hours, the callback finds the day unchanged, and a second wait covers the
    // rest.
    const qint64 next = nextGymDayStartMicros(now, zone_);
    // Timers take int milliseconds; a far day start is reached in steps.
    const qint64 ms = std::clamp<qint64>((next - now) / 1000 + 1, 1, 6 * 3600 * 1000);
    midnight_ = timers_->singleShot(static_cast<int>(ms), [this] {
        if (gymDayStartMicros(clock_().micros(), zone_) != dayStart_) {
            rollOver();
        } else {
            scheduleRollOver();
        }
    });
}

void TodayVisits::subscribe()
{
    // The old context object owns the listeners and the watchers of conversions still running, so
    // a late result for the previous day cannot reach checkins_.
    delete subscriptions_;
    subscriptions_ = new QObject(this);
    const QList<SqlValue> args = db::instantAtOrAfterArgs(db::DateTime::fromMicrosUtc(dayStart_));

    const QString checkinsSql = QStringLiteral(
                                    "SELECT c.*, m.name AS member_name, m.gender AS member_gender FROM checkins c "
                                    "LEFT JOIN members m ON m.id = c.member_id WHERE %1 ORDER BY c.checked_in_at DESC")
                                    .arg(db::instantAtOrAfterSql(QStringLiteral("c.checked_in_at"), 1));
    QSet<QString> checkinTables;
    checkinTables.insert(QStringLiteral("checkins"));
    // Name and gender come from members, so a change there has to re-read the list too.
    checkinTables.insert(QStringLiteral("members"));
    // Every pulled page of members re-reads the day's check-ins; the rows are made into
    // the list on the pool, and a result older than the one shown is dropped.
    db_->watchCustom(checkinsSql, args, checkinTables).listen(subscriptions_, [this](const QList<db::ResultRow>& rows) {
        // Conversions may finish out of order. If read 2 finishes before read 1, checkinsShown_ is
        // already 2 and the result of read 1 is not shown.
        const quint64 generation = ++checkinReads_;
        auto job = [rows]() { return std::make_shared<QList<TodayCheckin>>(todayCheckinsOf(rows)); };
        auto* watcher = new QFutureWatcher<std::shared_ptr<QList<TodayCheckin>>>(subscriptions_);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
            std::shared_ptr<QList<TodayCheckin>> list = watcher->result();
            watcher->deleteLater();
            if (generation > checkinsShown_) {
                checkinsShown_ = generation;
                std::swap(checkins_, *list);
                ++deliveries_;
                emit changed();
            }
            // The list left over (the one replaced, or a result too old) is freed on the pool.
            [[maybe_unused]] QFuture<void> released =
                QtConcurrent::run([gone = std::move(*list)]() mutable { QList<TodayCheckin> last = std::move(gone); });
        });
        watcher->setFuture(QtConcurrent::run(std::move(job)));
    });

    const QString dropInsSql = QStringLiteral("SELECT * FROM daily_entries WHERE %1 ORDER BY entered_at DESC")
                                   .arg(db::instantAtOrAfterSql(QStringLiteral("entered_at"), 1));
    QSet<QString> dropInTables;
    dropInTables.insert(QStringLiteral("daily_entries"));
    // Converted on the spot, so results cannot overtake each other and no generation number is
    // needed.
    db_->watchCustom(dropInsSql, args, dropInTables).listen(subscriptions_, [this](const QList<db::ResultRow>& rows) {
        QList<db::DailyEntryRow> list;
        list.reserve(rows.size());
        for (const db::ResultRow& r : rows) {
            list.append(db::DailyEntryRow::readRow(r));
        }
        dropIns_ = std::move(list);
        ++deliveries_;
        emit changed();
    });
}

}  // namespace korvane::members
