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
    // The row just found is the member of the detail: no second read of it.
    const MemberDetail detail = co_await members_->loadDetailOf(*member);
    const CheckinResult result = checkinResultFor(detail.state.status);
    const DateTime now = clock_();
    const bool allowed = result == CheckinResult::allowed;

    // Both windows in one statement. A refusal never blocks an allowed entry: a member
    // refused as expired, renewed at the desk and scanned again must get in and have the
    // visit recorded; so when the new result is allowed, the short window looks at
    // allowed rows only.
    QList<SqlValue> args;
    args.append(SqlValue(member->id));
    args.append(SqlValue(sync::instantText(now.addMicros(-kRepeatWindowMicros))));
    args.append(SqlValue(QString::fromLatin1(allowed ? "allowed" : "")));
    args.append(SqlValue(member->id));
    args.append(SqlValue(sync::instantText(gymDayStart())));
    const QString windowsSql = QStringLiteral(
        "SELECT EXISTS(SELECT 1 FROM checkins WHERE member_id = ? AND checked_in_at >= ? AND (?3 = '' OR result = ?3)), "
        "EXISTS(SELECT 1 FROM checkins WHERE member_id = ?4 AND checked_in_at >= ?5 AND result = 'allowed')");
    const QList<db::ResultRow> windows = co_await db_->customSelect(windowsSql, args);
    const auto flag = [&windows](int i) {
        const SqlValue v = windows.isEmpty() ? SqlValue() : windows.first().at(i);
        return std::holds_alternative<qint64>(v) && std::get<qint64>(v) != 0;
    };
    if (flag(0)) {
        co_return CheckinOutcome{result, std::nullopt, detail, true};
    }
    if (allowed && flag(1)) {
        co_return CheckinOutcome{CheckinResult::allowed, std::nullopt, detail, true};
    }
    const std::optional<QString> subscriptionId =
        detail.state.subscription ? std::optional<QString>(detail.state.subscription->id) : std::nullopt;
    const db::CheckinRow written = co_await write(member->id, subscriptionId, now, method, result, std::nullopt);
    co_return CheckinOutcome{result, std::nullopt, afterVisit(detail, written), false};
}

MemberDetail CheckinService::afterVisit(MemberDetail detail, const db::CheckinRow& row)
{
    // The write added this one row; the rest of the detail is what the decision was made
    // on, so the member is not read again.
    detail.recentCheckins.prepend(row);
    while (detail.recentCheckins.size() > 20) {
        detail.recentCheckins.removeLast();
    }
    return detail;
}

QCoro::Task<void> CheckinService::record(QString memberId, std::optional<QString> subscriptionId, DateTime at,
                                         db::CheckinMethod method, CheckinResult result,
                                         std::optional<QString> overrideReason)
{
    co_await write(memberId, subscriptionId, at, method, result, overrideReason);
}

QCoro::Task<db::CheckinRow> CheckinService::write(QString memberId, std::optional<QString> subscriptionId, DateTime at,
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
    db::AppDatabase* database = db_;
    // The row and its operation in one transaction, in one trip to the database.
    std::function<void(db::Batch&)> build = [database, &row, &payload, user](db::Batch& b) {
        b.insert(database->checkins(), row);
        sync::appendOutboxOp(b, *database, payload, user, sync::op::checkinCreate);
    };
    co_await db_->batch(build);
    if (poke_) {
        poke_();
    }
    db::CheckinRow written;
    written.createdAt = at.toUtc();
    written.id = id;
    written.memberId = memberId;
    written.subscriptionId = subscriptionId;
    written.checkedInAt = at.toUtc();
    written.method = method;
    written.result = result;
    written.overrideReason = overrideReason;
    written.performedBy = user;
    co_return written;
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
    const db::CheckinRow written =
        co_await write(memberId, subscriptionId, now, db::CheckinMethod::manual, CheckinResult::allowed, reason);
    co_return CheckinOutcome{CheckinResult::allowed, reason, afterVisit(*outcome.member, written), false};
}

}  // namespace korvane::members
