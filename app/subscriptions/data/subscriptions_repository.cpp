/*
 * Sells, edits, freezes and resumes subscriptions, reverses payments and loads receipts, all on
 * the local database. Each write first checks the caller's permission and takes its ids and times,
 * then opens one transaction that reads the current rows, refuses a wrong state by throwing,
 * writes the changes and appends an outbox operation for the server. Because all of that commits
 * or fails together, the queue and the tables cannot drift apart. afterWrite() follows only a
 * successful transaction. Record stamps use the device clock, while statuses and default start
 * dates use the server-corrected one.
 */
#include "app/subscriptions/data/subscriptions_repository.h"

#include <QUuid>

namespace korvane::subscriptions {

using db::DateTime;
using db::SqlValue;

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// For tables keyed by a text id; plans and users have integer ids and build their own query.
db::Query byId(const QString& id)
{
    db::Query q;
    q.where = QStringLiteral("id = ?");
    q.args.append(SqlValue(id));
    return q;
}

// Blank text becomes none, so a freeze without a real reason stores no reason instead of an empty
// one.
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

PaymentOptions PaymentOptions::of(bool signedIn, bool owner, bool staffCanOverridePrice)
{
    if (!signedIn) {
        return {};
    }
    // The values are positional and must follow the field order of PaymentOptions. Staff with the
    // override setting get {false, true, false}: custom prices, but neither the owner's rights nor
    // freezing.
    return PaymentOptions{owner, owner || staffCanOverridePrice, owner};
}

// The payment travels inside the sale, so the server gets both in one operation and never a
// subscription without its payment. The price appears twice, as price_paid and as the payment's
// amount. The end date and the status are not sent.
sync::OutboxPayload subscriptionCreatePayload(const QString& id, const QString& memberId, qint64 planId,
                                              qint64 pricePaid, const QString& currency, const DateTime& startsAt,
                                              const QString& paymentId, const DateTime& paidAt)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), id);
    p.add(QStringLiteral("member_id"), memberId);
    p.add(QStringLiteral("plan_id"), planId);
    p.add(QStringLiteral("price_paid"), pricePaid);
    p.add(QStringLiteral("currency"), currency);
    p.add(QStringLiteral("starts_at"), sync::instantText(startsAt));
    sync::OutboxPayload payment;
    payment.add(QStringLiteral("id"), paymentId);
    payment.add(QStringLiteral("amount"), pricePaid);
    payment.add(QStringLiteral("paid_at"), sync::instantText(paidAt));
    p.addObject(QStringLiteral("payment"), payment);
    return p;
}

sync::OutboxPayload subscriptionFreezePayload(const QString& freezeId, const QString& subscriptionId,
                                              const DateTime& frozenAt, const std::optional<QString>& reason)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), freezeId);
    p.add(QStringLiteral("subscription_id"), subscriptionId);
    p.add(QStringLiteral("frozen_at"), sync::instantText(frozenAt));
    p.addText(QStringLiteral("reason"), reason);
    return p;
}

// Carries the instant of resuming and not the number of days, which are worked out separately on
// each side.
sync::OutboxPayload subscriptionResumePayload(const QString& subscriptionId, const DateTime& resumedAt)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("subscription_id"), subscriptionId);
    p.add(QStringLiteral("resumed_at"), sync::instantText(resumedAt));
    return p;
}

sync::OutboxPayload paymentReversePayload(const QString& reversalId, const QString& paymentId, const QString& reason)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), reversalId);
    p.add(QStringLiteral("payment_id"), paymentId);
    p.add(QStringLiteral("reason"), reason);
    return p;
}

// Counts started days: a part of a day is rounded up in the member's favour. Fractions of a second
// are dropped first, so a span below one second, like a negative one, gives 0.
qint64 frozenDaysBetween(const DateTime& frozenAt, const DateTime& resumedAt)
{
    const qint64 seconds = (resumedAt.micros() - frozenAt.micros()) / 1'000'000;
    if (seconds <= 0) {
        return 0;
    }
    // One second gives (1 + 86,399) / 86,400 = 1 day, exactly 24 hours also gives 1, and 36 hours
    // gives (129,600 + 86,399) / 86,400 = 2.
    return (seconds + 86'399) / 86'400;
}

SubscriptionsRepository::SubscriptionsRepository(db::AppDatabase& database, Sources sources)
    : db_(&database), sources_(std::move(sources))
{
}

// Returns all stored subscriptions of the member, cancelled ones included and in no set order;
// callers filter and sort.
QCoro::Task<QList<db::SubscriptionRow>> SubscriptionsRepository::memberSubscriptions(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    db::Query q;
    q.where = QStringLiteral("member_id = ?");
    q.args.append(SqlValue(memberId));
    co_return co_await db_->select(db_->subscriptions(), q);
}

QCoro::Task<std::optional<ReceiptData>> SubscriptionsRepository::loadReceipt(QString paymentId)
{
    const auto keep = frame::keepAlive(this);
    // Read before the work is handed to the worker, so the session is not touched from inside it.
    const QString signedInCurrency = sources_.gymCurrency ? sources_.gymCurrency() : QString();
    // Every row in one request, so the receipt never mixes two states of the database.
    std::function<std::optional<ReceiptData>(db::DbWork&)> work =
        [&paymentId, &signedInCurrency](db::DbWork& w) -> std::optional<ReceiptData> {
        const db::AppDatabase& database = w.database();
        const QList<db::PaymentRow> found = w.select(database.payments(), byId(paymentId));
        if (found.isEmpty()) {
            // An unknown payment is an empty result, not an error.
            return std::nullopt;
        }
        ReceiptData r;
        r.payment = found.first();
        db::Query firstGym;
        firstGym.limit = 1;
        const QList<db::GymRow> gyms = w.select(database.gyms(), firstGym);
        if (!gyms.isEmpty()) {
            r.gymName = gyms.first().name;
        }
        // Looks up a linked row by its text id. No id, an empty id and a row that is not stored
        // all give none, so a receipt still loads when some of its links are absent.
        const auto linked = [&](const auto& table, const std::optional<QString>& id) {
            using Row = typename std::decay_t<decltype(table)>::Row;
            if (!id || id->isEmpty()) {
                return std::optional<Row>();
            }
            const QList<Row> rows = w.select(table, byId(*id));
            return rows.isEmpty() ? std::optional<Row>() : std::optional<Row>(rows.first());
        };
        r.member = linked(database.members(), r.payment.memberId);
        r.subscription = linked(database.subscriptions(), r.payment.subscriptionId);
        r.dailyEntry = linked(database.dailyEntries(), r.payment.dailyEntryId);
        std::optional<qint64> planId;
        // A payment belongs to a subscription or to a daily entry, and the plan is reached through
        // whichever was found. With neither row stored, the receipt has no plan.
        if (r.subscription) {
            planId = r.subscription->planId;
        } else if (r.dailyEntry) {
            planId = r.dailyEntry->planId;
        }
        if (planId) {
            db::Query q;
            // No filter on deleted_at, so a receipt for an archived plan still names it.
            q.where = QStringLiteral("id = ?");
            q.args.append(SqlValue(*planId));
            const QList<db::PlanRow> plans = w.select(database.plans(), q);
            if (!plans.isEmpty()) {
                r.plan = plans.first();
            }
        }
        db::Query recorder;
        recorder.where = QStringLiteral("id = ?");
        recorder.args.append(SqlValue(r.payment.performedBy));
        const QList<db::UserRow> users = w.select(database.users(), recorder);
        if (!users.isEmpty()) {
            r.recorderName = users.first().name;
        }
        // Filled only when this payment is itself a reversal; it is the payment being taken back.
        r.reversesPayment = linked(database.payments(), r.payment.reversesPaymentId);
        // The payment's own currency wins, since the gym's may have changed after the sale. Then
        // come the stored gym, the signed-in gym and a fixed last choice: a payment without a code
        // in a gym stored with USD shows USD.
        r.currency = r.payment.currency.value_or(QString());
        if (r.currency.isEmpty() && !gyms.isEmpty()) {
            r.currency = gyms.first().currency;
        }
        if (r.currency.isEmpty()) {
            r.currency = signedInCurrency;
        }
        if (r.currency.isEmpty()) {
            r.currency = QStringLiteral("SYP");
        }
        return r;
    };
    co_return co_await db_->onWorker<std::optional<ReceiptData>>(std::move(work));
}

// Sells a plan to a member: one subscription row, one payment row and one outbox operation,
// committed together. Only a price that differs from the plan's needs a permission. Returns the
// payment's id, by which the receipt can then be loaded.
QCoro::Task<SubscriptionSaleResult> SubscriptionsRepository::createSubscription(QString memberId, db::PlanRow plan,
                                                                                qint64 price,
                                                                                std::optional<DateTime> startsAt)
{
    const auto keep = frame::keepAlive(this);
    // A negative price typed without the custom-price right is refused as a custom price.
    const bool custom = price != plan.price;
    if (custom && !allowed(sources_.canCustomPrice)) {
        throw NotAllowed(QStringLiteral("custom_price"));
    }
    // Zero passes, so a free subscription is possible.
    if (price < 0) {
        throw InvalidState(QStringLiteral("price"));
    }
    // Both ids are made before the transaction, because the two rows, the payload and the result
    // all refer to them.
    const QString subscriptionId = newId();
    const QString paymentId = newId();
    const DateTime now = deviceNow();
    const qint64 userId = user();
    // Settled once and then written to the subscription, the payment and the payload alike, so the
    // three cannot disagree. The plan's own currency comes before the gym's.
    QString currency = plan.currency.value_or(QString());
    if (currency.isEmpty()) {
        currency = sources_.gymCurrency ? sources_.gymCurrency() : QString();
    }
    if (currency.isEmpty()) {
        currency = QStringLiteral("SYP");
    }

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        db::Query mine;
        mine.where = QStringLiteral("member_id = ?");
        mine.args.append(SqlValue(memberId));
        // Read inside the transaction, so the start is worked out from the same rows that the
        // insert joins.
        const QList<db::SubscriptionRow> existing = co_await tx.select(tx.database().subscriptions(), mine);
        const DateTime serverTime = serverNow();
        // Without a chosen date the sale goes to the end of the member's current chain of
        // renewals, or starts now if nothing covers this moment.
        const DateTime anchor = startsAt ? startsAt->toUtc() : renewalChainEnd(existing, serverTime);
        // A chosen date inside a running subscription moves to that one's end: with a subscription
        // lasting until 31 March, a start picked for 20 March becomes 31 March, so no paid days
        // overlap.
        const DateTime start = renewalStartFrom(existing, anchor).toUtc();
        // Days are fixed spans of 24 hours, not calendar days: 30 days add 30 × 86,400,000,000 =
        // 2,592,000,000,000 microseconds to the start.
        const DateTime end = start.addMicros(plan.durationDays * kMicrosPerDay);
        const db::SubscriptionStatus status = subscriptionStatusOf(end, window(), serverTime, start);

        db::SubscriptionsCompanion row;
        row.createdAt = std::optional<DateTime>(now);
        row.updatedAt = std::optional<DateTime>(now);
        row.id = subscriptionId;
        row.memberId = memberId;
        row.planId = plan.id;
        row.pricePaid = price;
        // A snapshot of the plan's price at the sale, so later price changes do not alter what
        // this sale is compared with. A plan of 50,000 sold at 45,000 keeps both numbers and is
        // marked as custom.
        row.listPrice = plan.price;
        row.isCustomPrice = custom;
        row.currency = std::optional<QString>(currency);
        row.startsAt = start;
        row.endsAt = end;
        row.status = status;
        row.performedBy = userId;

        db::PaymentsCompanion payment;
        payment.createdAt = std::optional<DateTime>(now);
        payment.updatedAt = std::optional<DateTime>(now);
        payment.id = paymentId;
        payment.memberId = std::optional<QString>(memberId);
        payment.subscriptionId = std::optional<QString>(subscriptionId);
        payment.amount = price;
        payment.currency = std::optional<QString>(currency);
        // The moment of the sale, even when the subscription itself starts later.
        payment.paidAt = now;
        payment.performedBy = userId;

        const sync::OutboxPayload payload =
            subscriptionCreatePayload(subscriptionId, memberId, plan.id, price, currency, start, paymentId, now);
        // The subscription goes in before the payment that refers to it.
        co_await tx.insert(tx.database().subscriptions(), row);
        co_await tx.insert(tx.database().payments(), payment);
        co_await sync::appendOutboxOp(tx, payload, userId, op::subscriptionCreate);
    };
    co_await db_->transaction(body);
    afterWrite();
    co_return SubscriptionSaleResult{paymentId};
}

// Lets the owner change dates and plan. The row gets the full new dates, but the outbox operation
// lists only the fields that differ from the stored ones. The prices and the payment stay as they
// were sold, and a new plan does not recompute the end date.
QCoro::Task<void> SubscriptionsRepository::updateSubscription(QString subscriptionId, DateTime endsAt,
                                                              std::optional<qint64> planId, DateTime startsAt)
{
    const auto keep = frame::keepAlive(this);
    if (!allowed(sources_.isOwner)) {
        throw NotAllowed(QStringLiteral("subscription_update"));
    }
    const DateTime now = deviceNow();
    const qint64 userId = user();
    const DateTime start = startsAt.toUtc();
    const DateTime end = endsAt.toUtc();

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::Query q = byId(subscriptionId);
        const std::optional<db::SubscriptionRow> stored = co_await tx.selectSingle(tx.database().subscriptions(), q);
        // A cancelled subscription cannot be brought back by editing it.
        if (!stored || stored->status == db::SubscriptionStatus::cancelled) {
            throw InvalidState(QStringLiteral("not_editable"));
        }
        // An end equal to the start is a subscription of no time, and allowed.
        if (end.isBefore(start)) {
            throw InvalidState(QStringLiteral("end_before_start"));
        }
        sync::OutboxPayload changes;
        changes.add(QStringLiteral("id"), subscriptionId);
        // Compared as instants, so the same moment given in another time zone is no change.
        if (start.micros() != stored->startsAt.micros()) {
            changes.add(QStringLiteral("starts_at"), sync::instantText(start));
        }
        if (end.micros() != stored->endsAt.micros()) {
            changes.add(QStringLiteral("ends_at"), sync::instantText(end));
        }
        if (planId && *planId != stored->planId) {
            changes.add(QStringLiteral("plan_id"), *planId);
        }
        // Only the id is in the payload, so nothing differs: the row keeps its stamps and no
        // operation is queued. Moving just the end date would make the size 2. This co_return
        // leaves the transaction body, not the method.
        if (changes.size() == 1) {
            co_return;
        }
        db::SubscriptionsCompanion row;
        row.updatedAt = std::optional<DateTime>(now);
        // Clears the sync stamp, since the edit has not reached the server yet.
        row.syncedAt = std::optional<DateTime>();
        row.startsAt = start;
        row.endsAt = end;
        // Without a plan id the field stays unset and the stored plan is kept.
        if (planId) {
            row.planId = *planId;
        }
        // A frozen subscription stays frozen until it is resumed.
        row.status = stored->status == db::SubscriptionStatus::frozen
                         ? db::SubscriptionStatus::frozen
                         : subscriptionStatusOf(end, window(), serverNow(), start);
        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> idArg;
        idArg.append(SqlValue(subscriptionId));
        co_await tx.update(tx.database().subscriptions(), row, where, idArg);
        co_await sync::appendOutboxOp(tx, changes, userId, op::subscriptionUpdate);
    };
    co_await db_->transaction(body);
    // Also when nothing changed: the screen's save asks for a sync either way.
    afterWrite();
}

// Opens a freeze and marks the subscription as frozen. The end date does not move yet, because the
// length of the freeze is unknown until resumeSubscription() closes it. Returns the id of the new
// freeze.
QCoro::Task<QString> SubscriptionsRepository::freezeSubscription(QString subscriptionId, QString reason)
{
    const auto keep = frame::keepAlive(this);
    if (!allowed(sources_.canFreeze)) {
        throw NotAllowed(QStringLiteral("freeze"));
    }
    const QString freezeId = newId();
    const DateTime now = deviceNow();
    const qint64 userId = user();
    const std::optional<QString> why = trimmedOrNone(reason);

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::Query q = byId(subscriptionId);
        const std::optional<db::SubscriptionRow> stored = co_await tx.selectSingle(tx.database().subscriptions(), q);
        db::Query open;
        // A freeze is open as long as it has no resumed_at.
        open.where = QStringLiteral("subscription_id = ? AND resumed_at IS NULL");
        open.args.append(SqlValue(subscriptionId));
        const QList<db::SubscriptionFreezeRow> openFreezes =
            co_await tx.select(tx.database().subscriptionFreezes(), open);
        // The stored status and the open freezes are both checked, and either one is enough to
        // refuse, so a second freeze cannot be opened over the first. A subscription that ends
        // exactly now counts as over.
        if (!stored || !openFreezes.isEmpty() || stored->status == db::SubscriptionStatus::cancelled
            || stored->status == db::SubscriptionStatus::frozen || !now.isBefore(stored->endsAt)) {
            throw InvalidState(QStringLiteral("not_freezable"));
        }
        db::SubscriptionFreezesCompanion freeze;
        freeze.createdAt = std::optional<DateTime>(now);
        freeze.updatedAt = std::optional<DateTime>(now);
        freeze.id = freezeId;
        freeze.subscriptionId = subscriptionId;
        freeze.frozenAt = now;
        freeze.reason = why;
        freeze.performedBy = userId;

        db::SubscriptionsCompanion row;
        row.updatedAt = std::optional<DateTime>(now);
        row.status = db::SubscriptionStatus::frozen;
        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> idArg;
        idArg.append(SqlValue(subscriptionId));
        // Uses the same instant as the freeze row, so both sides measure the pause from the same
        // moment.
        const sync::OutboxPayload payload = subscriptionFreezePayload(freezeId, subscriptionId, now, why);
        co_await tx.insert(tx.database().subscriptionFreezes(), freeze);
        co_await tx.update(tx.database().subscriptions(), row, where, idArg);
        co_await sync::appendOutboxOp(tx, payload, userId, op::subscriptionFreeze);
    };
    co_await db_->transaction(body);
    afterWrite();
    co_return freezeId;
}

// Closes the open freeze and gives the frozen days back: the end date moves by that many whole
// days, and the member's later subscriptions move with it. Returns the number of days given back.
QCoro::Task<qint64> SubscriptionsRepository::resumeSubscription(QString subscriptionId)
{
    const auto keep = frame::keepAlive(this);
    if (!allowed(sources_.canFreeze)) {
        throw NotAllowed(QStringLiteral("freeze"));
    }
    const DateTime now = deviceNow();
    const qint64 userId = user();
    // Declared outside the body, which fills it by reference; it is returned only once the
    // transaction has committed.
    qint64 days = 0;

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::Query q = byId(subscriptionId);
        const std::optional<db::SubscriptionRow> stored = co_await tx.selectSingle(tx.database().subscriptions(), q);
        db::Query open;
        open.where = QStringLiteral("subscription_id = ? AND resumed_at IS NULL");
        open.args.append(SqlValue(subscriptionId));
        // Should several freezes be open, the newest is the one closed.
        open.orderBy = QStringLiteral("frozen_at DESC");
        open.limit = 1;
        const QList<db::SubscriptionFreezeRow> latest = co_await tx.select(tx.database().subscriptionFreezes(), open);
        // The open freeze decides, not the stored status.
        if (!stored || latest.isEmpty()) {
            throw InvalidState(QStringLiteral("not_frozen"));
        }
        const db::SubscriptionFreezeRow& freeze = latest.first();
        // A device clock behind the freeze never makes a negative span.
        const DateTime resumedAt = now.isBefore(freeze.frozenAt) ? freeze.frozenAt.toUtc() : now;
        days = frozenDaysBetween(freeze.frozenAt, resumedAt);
        // The shift is made of whole days: a pause of 36 hours counts as 2 days and moves the
        // dates by 48 hours.
        const qint64 shift = days * kMicrosPerDay;

        db::SubscriptionFreezesCompanion closed;
        closed.updatedAt = std::optional<DateTime>(now);
        closed.resumedAt = std::optional<DateTime>(resumedAt);
        closed.days = std::optional<qint64>(days);
        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> freezeArg;
        freezeArg.append(SqlValue(freeze.id));
        co_await tx.update(tx.database().subscriptionFreezes(), closed, where, freezeArg);

        // Later subscriptions of the member (renewals waiting behind this one) move along;
        // the server derives the same shift from the resume itself.
        db::Query others;
        others.where = QStringLiteral("member_id = ? AND id <> ?");
        others.args.append(SqlValue(stored->memberId));
        others.args.append(SqlValue(subscriptionId));
        const QList<db::SubscriptionRow> siblings = co_await tx.select(tx.database().subscriptions(), others);
        QList<db::SubscriptionRow> later;
        for (const db::SubscriptionRow& s : siblings) {
            // Compared with the end date before the shift, so a renewal starting exactly there is
            // included. With an old end of 31 March and 2 days, a renewal from 31 March now starts
            // on 2 April. Subscriptions that begin before the old end stay, as do cancelled ones,
            // and with 0 days nothing moves.
            if (days > 0 && s.status != db::SubscriptionStatus::cancelled && !s.startsAt.isBefore(stored->endsAt)) {
                later.append(s);
            }
        }
        for (qsizetype i = 0; i < later.size(); ++i) {
            db::SubscriptionsCompanion moved;
            // Start and end move by the same amount, so a renewal keeps its length, and renewals
            // in a row stay joined without a gap or an overlap. Their stored status is not
            // rewritten here.
            moved.startsAt = later[i].startsAt.addMicros(shift);
            moved.endsAt = later[i].endsAt.addMicros(shift);
            moved.updatedAt = std::optional<DateTime>(now);
            QList<SqlValue> movedArg;
            movedArg.append(SqlValue(later[i].id));
            co_await tx.update(tx.database().subscriptions(), moved, where, movedArg);
        }

        const DateTime newEnd = stored->endsAt.addMicros(shift);
        db::SubscriptionsCompanion row;
        row.updatedAt = std::optional<DateTime>(now);
        row.endsAt = newEnd;
        // Adds up over repeated freezes of the same subscription.
        row.frozenDaysTotal = stored->frozenDaysTotal + days;
        // Without a start: a resumed subscription is never stored as upcoming.
        row.status = subscriptionStatusOf(newEnd, window(), serverNow());
        QList<SqlValue> idArg;
        idArg.append(SqlValue(subscriptionId));
        co_await tx.update(tx.database().subscriptions(), row, where, idArg);
        const sync::OutboxPayload payload = subscriptionResumePayload(subscriptionId, resumedAt);
        co_await sync::appendOutboxOp(tx, payload, userId, op::subscriptionResume);
    };
    co_await db_->transaction(body);
    afterWrite();
    co_return days;
}

// Takes a payment back by adding an opposite one rather than deleting or changing its amount, and
// cancels the subscription it paid for. Returns the id of the new payment.
QCoro::Task<QString> SubscriptionsRepository::reversePayment(QString paymentId, QString reason)
{
    const auto keep = frame::keepAlive(this);
    if (!allowed(sources_.isOwner)) {
        throw NotAllowed(QStringLiteral("reverse"));
    }
    const QString why = reason.trimmed();
    // Checked before the transaction opens, and a reason of spaces alone is refused as well.
    if (why.isEmpty()) {
        throw InvalidState(QStringLiteral("reason_required"));
    }
    const QString reversalId = newId();
    const DateTime now = deviceNow();
    const qint64 userId = user();

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::Query q = byId(paymentId);
        const std::optional<db::PaymentRow> original = co_await tx.selectSingle(tx.database().payments(), q);
        // A reversal has a negative amount, so it can never be reversed itself.
        if (!original || original->amount <= 0 || original->reversedByPaymentId) {
            throw InvalidState(QStringLiteral("not_reversible"));
        }
        db::PaymentsCompanion reversal;
        reversal.createdAt = std::optional<DateTime>(now);
        reversal.updatedAt = std::optional<DateTime>(now);
        reversal.id = reversalId;
        reversal.memberId = original->memberId;
        reversal.subscriptionId = original->subscriptionId;
        reversal.dailyEntryId = original->dailyEntryId;
        // A payment of 50,000 gets a partner of -50,000 in the same currency, so the two add up to
        // zero.
        reversal.amount = -original->amount;
        reversal.currency = original->currency;
        // The reversal is dated when it happens, not on the day of the original payment.
        reversal.paidAt = now;
        reversal.performedBy = userId;
        reversal.reversesPaymentId = std::optional<QString>(paymentId);
        reversal.reversalReason = std::optional<QString>(why);

        db::PaymentsCompanion reversed;
        reversed.updatedAt = std::optional<DateTime>(now);
        // The link back from the original. Together with the check above it makes sure that a
        // payment is reversed only once.
        reversed.reversedByPaymentId = std::optional<QString>(reversalId);
        reversed.reversalReason = std::optional<QString>(why);

        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> paymentArg;
        paymentArg.append(SqlValue(paymentId));
        co_await tx.insert(tx.database().payments(), reversal);
        co_await tx.update(tx.database().payments(), reversed, where, paymentArg);
        // A drop-in entry stays as it is; a subscription paid by this payment ends here.
        const QString subscriptionId = original->subscriptionId.value_or(QString());
        db::SubscriptionsCompanion cancelled;
        cancelled.updatedAt = std::optional<DateTime>(now);
        cancelled.status = db::SubscriptionStatus::cancelled;
        QList<SqlValue> subscriptionArg;
        subscriptionArg.append(SqlValue(subscriptionId));
        // A payment without a subscription has an empty id here, and then no subscription is
        // updated.
        if (!subscriptionId.isEmpty()) {
            co_await tx.update(tx.database().subscriptions(), cancelled, where, subscriptionArg);
        }
        // Names only the two payments and the reason; the local cancellation is not spelled out in
        // the operation.
        const sync::OutboxPayload payload = paymentReversePayload(reversalId, paymentId, why);
        co_await sync::appendOutboxOp(tx, payload, userId, op::paymentReverse);
    };
    co_await db_->transaction(body);
    afterWrite();
    co_return reversalId;
}

}  // namespace korvane::subscriptions
