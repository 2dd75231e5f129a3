/*
 * Decides whether a code lets a member in and records the visit. checkIn gathers the times and
 * settings it needs first, then sends look-up, decision and write to the database as a single
 * request. A visit is stored as a check-in row plus an outbox operation in the same batch, and the
 * sync poke follows once that batch is written. record and allowUpcoming go through a plain write
 * path without the repeat check. The outcome handed back is patched in memory instead of being
 * read again.
 */
#include "app/members/data/checkin_service.h"

#include "app/database/instant_order.h"

#include "app/members/core/desk_session.h"

#include <QUuid>

namespace korvane::members {

using db::CheckinResult;
using db::DateTime;
using db::SqlValue;

const CheckinOutcome& noMatchOutcome()
{
    static const CheckinOutcome none{};
    return none;
}

// Expiring members still get in, and a member with no membership at all is refused as expired. The
// return after the switch covers values outside the enum.
CheckinResult checkinResultFor(MembershipStatus status)
{
    switch (status) {
    case MembershipStatus::active:
    case MembershipStatus::expiring:
        return CheckinResult::allowed;
    case MembershipStatus::frozen:
        return CheckinResult::frozen;
    case MembershipStatus::expired:
    case MembershipStatus::none:
        return CheckinResult::expired;
    case MembershipStatus::upcoming:
        return CheckinResult::upcoming;
    }
    return CheckinResult::expired;
}

sync::OutboxPayload checkinPayload(const QString& id, const QString& memberId,
                                   const std::optional<QString>& subscriptionId, const DateTime& at,
                                   db::CheckinMethod method, CheckinResult result,
                                   const std::optional<QString>& overrideReason)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), id);
    p.add(QStringLiteral("member_id"), memberId);
    p.addText(QStringLiteral("subscription_id"), subscriptionId);
    p.add(QStringLiteral("checked_in_at"), sync::instantText(at));
    p.add(QStringLiteral("method"), db::enumName(method));
    p.add(QStringLiteral("result"), db::enumName(result));
    // The key is absent when there is no reason, so an ordinary visit carries no override field.
    if (overrideReason) {
        p.add(QStringLiteral("override"), *overrideReason);
    }
    return p;
}

// The database and the repository are held by pointer and must outlive the service. The zone name
// is resolved here, with UTC standing in for an unknown one.
CheckinService::CheckinService(db::AppDatabase& database, MembersRepository& members, UserIdSource currentUserId,
                               Clock clock, SyncPoke poke, const QString& gymTimeZone)
    : db_(&database), members_(&members), userId_(std::move(currentUserId)), clock_(std::move(clock)),
      poke_(std::move(poke)), zone_(gymZone(gymTimeZone))
{
}

DateTime CheckinService::gymDayStart() const
{
    return DateTime::fromMicrosUtc(gymDayStartMicros(clock_().micros(), zone_));
}

namespace {

// The first live member whose id, else whose membership number, is `code`.
std::optional<db::MemberRow> readMemberByCode(db::DbWork& w, const QString& code)
{
    QList<SqlValue> args;
    args.append(SqlValue(code));
    // The id is tried first, so a code that equals one member's id wins over another member's
    // equal membership number. Both queries skip deleted members.
    static const QString byId = QStringLiteral("SELECT * FROM members WHERE id = ? AND deleted_at IS NULL LIMIT 1");
    QList<db::MemberRow> rows = w.selectRows<db::MemberRow>(byId, args);
    if (rows.isEmpty()) {
        static const QString byNumber =
            QStringLiteral("SELECT * FROM members WHERE membership_number = ? AND deleted_at IS NULL LIMIT 1");
        rows = w.selectRows<db::MemberRow>(byNumber, args);
    }
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return std::move(rows.first());
}

// Whether a visit of this member was recorded since `windowStart` (any result, or allowed
// only when `allowedOnly`), and whether an allowed one was since `dayStart`.
std::pair<bool, bool> readWindows(db::DbWork& w, const QString& memberId, const DateTime& windowStart,
                                  const DateTime& dayStart, bool allowedOnly)
{
    // ?1 member, ?2 "allowed" or "", ?3–?4 the window's start, ?5–?6 the day's start.
    QList<SqlValue> args;
    args.append(SqlValue(memberId));
    args.append(SqlValue(QString::fromLatin1(allowedOnly ? "allowed" : "")));
    args.append(db::instantAtOrAfterArgs(windowStart));
    args.append(db::instantAtOrAfterArgs(dayStart));
    // Each instant takes two placeholders, so the numbers 3 and 5 given to the builder depend on
    // the order of the appends above. allowedOnly is bound as ?2 and not written into the text,
    // which lets one static string serve both cases.
    static const QString sql =
        QStringLiteral(
            "SELECT EXISTS(SELECT 1 FROM checkins WHERE member_id = ?1 AND %1 AND (?2 = '' OR result = ?2)), "
            "EXISTS(SELECT 1 FROM checkins WHERE member_id = ?1 AND %2 AND result = 'allowed')")
            .arg(db::instantAtOrAfterSql(QStringLiteral("checked_in_at"), 3),
                 db::instantAtOrAfterSql(QStringLiteral("checked_in_at"), 5));
    std::pair<bool, bool> found{false, false};
    w.forEachRow(sql, args, [&found](const db::RowReader& r) { found = {r.integer(0) != 0, r.integer(1) != 0}; });
    return found;
}

}  // namespace

// The code is taken by value because the coroutine can outlive the caller's text; trimmed lives in
// its frame until the awaited work is done, so the lambda can borrow it.
QCoro::Task<std::optional<db::MemberRow>> CheckinService::findMember(QString code)
{
    const auto keep = frame::keepAlive(this);
    const QString trimmed = code.trimmed();
    std::function<std::optional<db::MemberRow>(db::DbWork&)> work = [&trimmed](db::DbWork& w) {
        return readMemberByCode(w, trimmed);
    };
    co_return co_await db_->onWorker<std::optional<db::MemberRow>>(std::move(work));
}

// Builds a visit without running any SQL; the caller runs the batch. The id is made here, so the
// row, the sync payload and the returned copy agree on it before anything is written.
CheckinService::Visit CheckinService::prepareVisit(const db::AppDatabase& database, const QString& memberId,
                                                   const std::optional<QString>& subscriptionId, const DateTime& at,
                                                   db::CheckinMethod method, CheckinResult result,
                                                   const std::optional<QString>& overrideReason, qint64 user)
{
    Visit v;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    db::CheckinsCompanion row;
    row.id = id;
    row.memberId = memberId;
    row.subscriptionId = subscriptionId;
    row.checkedInAt = at;
    row.method = method;
    row.result = result;
    row.overrideReason = overrideReason;
    row.performedBy = user;
    row.createdAt = std::optional<DateTime>(at);
    const sync::OutboxPayload payload =
        checkinPayload(id, memberId, subscriptionId, at, method, result, overrideReason);
    v.batch.insert(database.checkins(), row);
    sync::appendOutboxOp(v.batch, database, payload, user, sync::op::checkinCreate);
    // Filled by hand from the same values, which saves reading the row back. A column added to the
    // insert has to be added here as well, or callers see it unset.
    v.row.createdAt = at.toUtc();
    v.row.id = id;
    v.row.memberId = memberId;
    v.row.subscriptionId = subscriptionId;
    v.row.checkedInAt = at.toUtc();
    v.row.method = method;
    v.row.result = result;
    v.row.overrideReason = overrideReason;
    v.row.performedBy = user;
    return v;
}

// A scan ends as an unknown code, as a repeat with nothing written, or as a recorded visit.
// Refusals are recorded too, under the result that explains them.
QCoro::Task<CheckinOutcome> CheckinService::checkIn(QString code, db::CheckinMethod method)
{
    const auto keep = frame::keepAlive(this);
    // Everything the decision needs from this thread is read before the database is asked:
    // the state's time, the visit's instant (read once) and the gym day's start (read anew).
    const QString trimmed = code.trimmed();
    const int window = members_->expiringWindowDays();
    const DateTime stateAt = clock_();
    const DateTime now = clock_();
    const DateTime dayStart = gymDayStart();
    const qint64 user = userId_ ? userId_() : 0;

    // Look-up, detail, both windows and the write: one request, so one hand-off to the
    // database however many statements it takes.
    struct Decision {
        std::optional<MemberDetail> detail;
        CheckinResult result = CheckinResult::unknown;
        bool repeat = false;
        std::optional<db::CheckinRow> written;
    };
    // The lambda borrows this frame's locals, which stay alive while the coroutine is suspended on
    // the work.
    std::function<Decision(db::DbWork&)> work = [&](db::DbWork& w) {
        Decision d;
        std::optional<db::MemberRow> member = readMemberByCode(w, trimmed);
        // The empty detail is how the code after the await recognises an unknown code.
        if (!member) {
            return d;
        }
        d.detail = readMemberDetail(w, std::move(*member), window, stateAt);
        d.result = checkinResultFor(d.detail->state.status);
        const bool allowed = d.result == CheckinResult::allowed;
        // A refusal never blocks an allowed entry: a member refused as expired, renewed at
        // the desk and scanned again must get in and have the visit recorded; so when the
        // new result is allowed, the short window looks at allowed rows only.
        const auto [recent, today] =
            readWindows(w, d.detail->member.id, now.addMicros(-kRepeatWindowMicros), dayStart, allowed);
        // For a refusal, a recent row of any result counts, so a second scan of an expired member
        // shortly after the first adds no row.
        if (recent) {
            d.repeat = true;
            return d;
        }
        // The day rule applies to allowed entries alone. Allowed at 09:00 and scanned again at
        // 18:00 is a repeat; an expired member scanned at those times, with the short window over,
        // gets a second row.
        if (allowed && today) {
            d.repeat = true;
            return d;
        }
        const std::optional<QString> subscriptionId =
            d.detail->state.subscription ? std::optional<QString>(d.detail->state.subscription->id) : std::nullopt;
        Visit visit =
            prepareVisit(w.database(), d.detail->member.id, subscriptionId, now, method, d.result, std::nullopt, user);
        w.batch(visit.batch);  // the row and its operation, all or nothing
        d.written = std::move(visit.row);
        return d;
    };
    Decision d = co_await db_->onWorker<Decision>(std::move(work));
    if (!d.detail) {
        co_return noMatchOutcome();
    }
    if (d.repeat) {
        co_return CheckinOutcome{d.result, std::nullopt, *d.detail, true};
    }
    // Past both returns a row was written, so d.written holds a value below. The poke comes after
    // the await, when the operation is already stored.
    db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
    if (poke_) {
        poke_();
    }
    co_return CheckinOutcome{d.result, std::nullopt, afterVisit(std::move(*d.detail), *d.written), false};
}

MemberDetail CheckinService::afterVisit(MemberDetail detail, const db::CheckinRow& row)
{
    // The write added this one row; the rest of the detail is what the decision was made
    // on, so the member is not read again.
    detail.recentCheckins.prepend(row);
    // New visits go in front, so with 20 present the one at the end drops out.
    while (detail.recentCheckins.size() > 20) {
        detail.recentCheckins.removeLast();
    }
    return detail;
}

// Writes the visit as given: no look-up, no status rule and no repeat window, so those are up to
// the caller.
QCoro::Task<void> CheckinService::record(QString memberId, std::optional<QString> subscriptionId, DateTime at,
                                         db::CheckinMethod method, CheckinResult result,
                                         std::optional<QString> overrideReason)
{
    const auto keep = frame::keepAlive(this);
    co_await write(memberId, subscriptionId, at, method, result, overrideReason);
}

// The write shared by record and allowUpcoming. If the awaited work throws, neither the poke nor
// the return is reached.
QCoro::Task<db::CheckinRow> CheckinService::write(QString memberId, std::optional<QString> subscriptionId, DateTime at,
                                                  db::CheckinMethod method, CheckinResult result,
                                                  std::optional<QString> overrideReason)
{
    const auto keep = frame::keepAlive(this);
    const qint64 user = userId_ ? userId_() : 0;
    Visit visit = prepareVisit(*db_, memberId, subscriptionId, at, method, result, overrideReason, user);
    // The row and its operation in one transaction, in one trip to the database.
    std::function<void(db::DbWork&)> work = [&visit](db::DbWork& w) { w.batch(visit.batch); };
    co_await db_->onWorker<void>(std::move(work));
    db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
    if (poke_) {
        poke_();
    }
    db::CheckinRow written = visit.row;
    co_return written;
}

// Lets in a member refused as upcoming. Another result, or an outcome without a member, comes back
// unchanged with nothing written.
QCoro::Task<CheckinOutcome> CheckinService::allowUpcoming(CheckinOutcome outcome)
{
    const auto keep = frame::keepAlive(this);
    if (outcome.result != CheckinResult::upcoming || !outcome.member) {
        co_return outcome;
    }
    // The entry gets its own time, not that of the scan, and is stored as manual however the code
    // was first read.
    const DateTime now = clock_();
    const QString memberId = outcome.member->member.id;
    const std::optional<QString> subscriptionId = outcome.member->state.subscription
                                                      ? std::optional<QString>(outcome.member->state.subscription->id)
                                                      : std::nullopt;
    const std::optional<QString> reason(QStringLiteral("upcoming"));
    const db::CheckinRow written =
        co_await write(memberId, subscriptionId, now, db::CheckinMethod::manual, CheckinResult::allowed, reason);
    // The detail keeps the membership state it was read with; its recent visits gain the new row.
    // A refusal that checkIn recorded stays, so the list can show both.
    co_return CheckinOutcome{CheckinResult::allowed, reason, afterVisit(*outcome.member, written), false};
}

}  // namespace korvane::members
