#pragma once
// Decides at the door whether a member may enter, on the local database alone, and
// records the visit with its outbox operation.
#include "app/members/data/members_repository.h"

#include <QTimeZone>

namespace korvane::members {

struct CheckinOutcome {
    db::CheckinResult result = db::CheckinResult::unknown;
    std::optional<QString> override;
    std::optional<MemberDetail> member;
    bool alreadyCheckedIn = false;
    bool operator==(const CheckinOutcome&) const = default;
};

// A code that matched no member.
const CheckinOutcome& noMatchOutcome();

db::CheckinResult checkinResultFor(MembershipStatus status);

inline constexpr qint64 kRepeatWindowMicros = 120'000'000LL;

// The payload of "checkin.create".
sync::OutboxPayload checkinPayload(const QString& id, const QString& memberId,
                                   const std::optional<QString>& subscriptionId, const db::DateTime& at,
                                   db::CheckinMethod method, db::CheckinResult result,
                                   const std::optional<QString>& overrideReason);

class CheckinService : public std::enable_shared_from_this<CheckinService> {
public:
    // The zone name is looked up once, here; an unknown one means UTC.
    CheckinService(db::AppDatabase& database, MembersRepository& members, UserIdSource currentUserId, Clock clock,
                   SyncPoke poke, const QString& gymTimeZone);

    QCoro::Task<CheckinOutcome> checkIn(QString code, db::CheckinMethod method);
    QCoro::Task<std::optional<db::MemberRow>> findMember(QString code);
    QCoro::Task<void> record(QString memberId, std::optional<QString> subscriptionId, db::DateTime at,
                             db::CheckinMethod method, db::CheckinResult result, std::optional<QString> overrideReason);
    QCoro::Task<CheckinOutcome> allowUpcoming(CheckinOutcome outcome);

    // Midnight of the gym's current date (read from the clock now), as a UTC instant.
    db::DateTime gymDayStart() const;
    const QTimeZone& zone() const { return zone_; }

private:
    // A visit ready to write: the row with its outbox operation, and the row as it will read.
    struct Visit {
        db::Batch batch;
        db::CheckinRow row;
    };
    static Visit prepareVisit(const db::AppDatabase& database, const QString& memberId,
                              const std::optional<QString>& subscriptionId, const db::DateTime& at,
                              db::CheckinMethod method, db::CheckinResult result,
                              const std::optional<QString>& overrideReason, qint64 user);
    // Writes the visit and hands back the row as written.
    QCoro::Task<db::CheckinRow> write(QString memberId, std::optional<QString> subscriptionId, db::DateTime at,
                                      db::CheckinMethod method, db::CheckinResult result,
                                      std::optional<QString> overrideReason);
    static MemberDetail afterVisit(MemberDetail detail, const db::CheckinRow& row);

    db::AppDatabase* db_;
    MembersRepository* members_;
    UserIdSource userId_;
    Clock clock_;
    SyncPoke poke_;
    QTimeZone zone_;
};

}  // namespace korvane::members
