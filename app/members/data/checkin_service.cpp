#include "app/members/data/checkin_service.h"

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

sync::OutboxPayload checkinPayload(const QString& id, const QString& memberId, const std::optional<QString>& subscriptionId,
                                   const DateTime& at, db::CheckinMethod method, CheckinResult result,
                                   const std::optional<QString>& overrideReason)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), id);
    p.add(QStringLiteral("member_id"), memberId);
    p.addText(QStringLiteral("subscription_id"), subscriptionId);
    p.add(QStringLiteral("checked_in_at"), sync::instantText(at));
    p.add(QStringLiteral("method"), db::enumName(method));
    p.add(QStringLiteral("result"), db::enumName(result));
    if (overrideReason) {
        p.add(QStringLiteral("override"), *overrideReason);
    }
    return p;
}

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

QCoro::Task<std::optional<db::MemberRow>> CheckinService::findMember(QString code)
{
    QList<SqlValue> args;
    args.append(SqlValue(code.trimmed()));
    const QString byId = QStringLiteral("SELECT * FROM members WHERE id = ? AND deleted_at IS NULL LIMIT 1");
    const QList<db::ResultRow> idRows = co_await db_->customSelect(byId, args);
    if (!idRows.isEmpty()) {
        co_return db::MemberRow::readRow(idRows.first());
    }
    const QString byNumber =
        QStringLiteral("SELECT * FROM members WHERE membership_number = ? AND deleted_at IS NULL LIMIT 1");
    const QList<db::ResultRow> numberRows = co_await db_->customSelect(byNumber, args);
    if (!numberRows.isEmpty()) {
        co_return db::MemberRow::readRow(numberRows.first());
    }
    co_return std::nullopt;
}

QCoro::Task<CheckinOutcome> CheckinService::checkIn(QString code, db::CheckinMethod method)
{
    const std::optional<db::MemberRow> member = co_await findMember(code);
    if (!member) {
        co_return noMatchOutcome();
    }
    const std::optional<MemberDetail> detail = co_await members_->loadDetail(member->id);
    if (!detail) {
        throw db::DbError(db::DbError::Kind::State, QStringLiteral("Member disappeared during check-in"), member->id);
    }
    const CheckinResult result = checkinResultFor(detail->state.status);
    const DateTime now = clock_();
    const bool allowed = result == CheckinResult::allowed;

    // A refusal never blocks an allowed entry: a member refused as expired, renewed at
    // the desk and scanned again must get in and have the visit recorded.
    QList<SqlValue> windowArgs;
    windowArgs.append(SqlValue(member->id));
    windowArgs.append(SqlValue(sync::instantText(now.addMicros(-kRepeatWindowMicros))));
    const QString windowSql = allowed
        ? QStringLiteral("SELECT 1 FROM checkins WHERE member_id = ? AND checked_in_at >= ? AND result = 'allowed' LIMIT 1")
        : QStringLiteral("SELECT 1 FROM checkins WHERE member_id = ? AND checked_in_at >= ? LIMIT 1");
    const QList<db::ResultRow> recent = co_await db_->customSelect(windowSql, windowArgs);
    if (!recent.isEmpty()) {
        co_return CheckinOutcome{result, std::nullopt, detail, true};
    }
    if (allowed) {
        QList<SqlValue> dayArgs;
        dayArgs.append(SqlValue(member->id));
        dayArgs.append(SqlValue(sync::instantText(gymDayStart())));
        const QString daySql = QStringLiteral(
            "SELECT 1 FROM checkins WHERE member_id = ? AND checked_in_at >= ? AND result = 'allowed' LIMIT 1");
        const QList<db::ResultRow> today = co_await db_->customSelect(daySql, dayArgs);
        if (!today.isEmpty()) {
            co_return CheckinOutcome{CheckinResult::allowed, std::nullopt, detail, true};
        }
    }
    const std::optional<QString> subscriptionId =
        detail->state.subscription ? std::optional<QString>(detail->state.subscription->id) : std::nullopt;
    co_await record(member->id, subscriptionId, now, method, result, std::nullopt);
    const std::optional<MemberDetail> fresh = co_await members_->loadDetail(member->id);
    co_return CheckinOutcome{result, std::nullopt, fresh, false};
}

QCoro::Task<void> CheckinService::record(QString memberId, std::optional<QString> subscriptionId, DateTime at,
                                         db::CheckinMethod method, CheckinResult result,
                                         std::optional<QString> overrideReason)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 user = userId_ ? userId_() : 0;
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
    const sync::OutboxPayload payload = checkinPayload(id, memberId, subscriptionId, at, method, result, overrideReason);
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(tx.database().checkins(), row);
        co_await sync::appendOutboxOp(tx, payload, user, sync::op::checkinCreate);
    };
    co_await db_->transaction(body);
    if (poke_) {
        poke_();
    }
}

QCoro::Task<CheckinOutcome> CheckinService::allowUpcoming(CheckinOutcome outcome)
{
    if (outcome.result != CheckinResult::upcoming || !outcome.member) {
        co_return outcome;
    }
    const DateTime now = clock_();
    const QString memberId = outcome.member->member.id;
    const std::optional<QString> subscriptionId = outcome.member->state.subscription
        ? std::optional<QString>(outcome.member->state.subscription->id)
        : std::nullopt;
    const std::optional<QString> reason(QStringLiteral("upcoming"));
    co_await record(memberId, subscriptionId, now, db::CheckinMethod::manual, CheckinResult::allowed, reason);
    const std::optional<MemberDetail> fresh = co_await members_->loadDetail(memberId);
    co_return CheckinOutcome{CheckinResult::allowed, reason, fresh, false};
}

}  // namespace korvane::members
