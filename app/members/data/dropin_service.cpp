/*
 * Turns a guest's single paid visit into two local rows and one outbox operation. One set of ids,
 * one timestamp and one currency are settled first and shared by the entry row, the payment row
 * and the payload, so the three agree with each other. They are then written in one transaction,
 * and the sync poke runs only after that transaction has completed.
 */
#include "app/members/data/dropin_service.h"

#include <QUuid>

namespace korvane::members {

using db::DateTime;

// A plan for everyone always fits, and a gendered plan fits its own gender. With no gender chosen
// the gender test is skipped, so female and male plans are both kept; with f chosen, a male plan
// is left out.
QList<db::PlanRow> eligibleDropInPlans(const QList<db::PlanRow>& dailyPlans, const std::optional<db::Gender>& gender)
{
    QList<db::PlanRow> out;
    for (const db::PlanRow& p : dailyPlans) {
        const bool fits = p.audience == db::PlanAudience::all
                          || (p.audience == db::PlanAudience::female && (!gender || *gender == db::Gender::f))
                          || (p.audience == db::PlanAudience::male && (!gender || *gender == db::Gender::m));
        if (fits) {
            out.append(p);
        }
    }
    return out;
}

sync::OutboxPayload dailyEntryPayload(const QString& entryId, qint64 planId, qint64 amount, const QString& currency,
                                      const DateTime& at, const std::optional<QString>& guestName,
                                      const std::optional<QString>& guestPhone, const std::optional<db::Gender>& gender,
                                      const QString& paymentId)
{
    // Formatted once, so the entry and its nested payment carry the same instant text.
    const QString when = sync::instantText(at);
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), entryId);
    p.add(QStringLiteral("plan_id"), planId);
    p.add(QStringLiteral("amount"), amount);
    p.add(QStringLiteral("currency"), currency);
    p.add(QStringLiteral("entered_at"), when);
    p.addText(QStringLiteral("guest_name"), guestName);
    p.addText(QStringLiteral("guest_phone"), guestPhone);
    if (gender) {
        p.add(QStringLiteral("guest_gender"), db::enumName(*gender));
    }
    // The payment travels inside the entry's payload, so both reach the outbox as one operation.
    // It has no currency field of its own; the currency stands on the entry.
    sync::OutboxPayload payment;
    payment.add(QStringLiteral("id"), paymentId);
    payment.add(QStringLiteral("amount"), amount);
    payment.add(QStringLiteral("paid_at"), when);
    p.addObject(QStringLiteral("payment"), payment);
    return p;
}

DropInService::DropInService(db::AppDatabase& database, UserIdSource currentUserId, Clock clock, QString gymCurrency,
                             SyncPoke poke)
    : db_(&database), userId_(std::move(currentUserId)), clock_(std::move(clock)), currency_(std::move(gymCurrency)),
      poke_(std::move(poke))
{
}

QCoro::Task<QString> DropInService::record(qint64 amount, std::optional<db::Gender> gender, QString guestName,
                                           std::optional<QString> guestPhone, db::PlanRow plan)
{
    // The awaits below suspend this coroutine, and its holder may meanwhile replace the service,
    // so the frame keeps hold of it.
    const auto keep = frame::keepAlive(this);
    const QString entryId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString paymentId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const DateTime now = clock_();
    const qint64 user = userId_ ? userId_() : 0;
    // The plan's currency wins, then the gym's, then SYP. A plan with an empty currency in a gym
    // set to USD gives USD.
    const QString currency = plan.currency && !plan.currency->isEmpty()
                                 ? *plan.currency
                                 : (currency_.isEmpty() ? QStringLiteral("SYP") : currency_);
    // A name made only of spaces is stored as no name.
    const QString trimmed = guestName.trimmed();
    const std::optional<QString> name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);

    db::DailyEntriesCompanion entry;
    entry.id = entryId;
    entry.planId = plan.id;
    entry.amount = amount;
    entry.currency = std::optional<QString>(currency);
    entry.enteredAt = now;
    entry.guestName = name;
    entry.guestPhone = guestPhone;
    entry.guestGender = gender;
    entry.performedBy = user;
    entry.createdAt = std::optional<DateTime>(now);

    db::PaymentsCompanion payment;
    payment.id = paymentId;
    payment.dailyEntryId = std::optional<QString>(entryId);
    payment.amount = amount;
    payment.currency = std::optional<QString>(currency);
    payment.paidAt = now;
    payment.performedBy = user;
    payment.createdAt = std::optional<DateTime>(now);

    const sync::OutboxPayload payload =
        dailyEntryPayload(entryId, plan.id, amount, currency, now, name, guestPhone, gender, paymentId);
    // The lambda captures by reference, which holds because this frame stays suspended, with its
    // locals alive, until the transaction is awaited to its end.
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(tx.database().dailyEntries(), entry);
        co_await tx.insert(tx.database().payments(), payment);
        co_await sync::appendOutboxOp(tx, payload, user, sync::op::dailyEntryCreate);
    };
    co_await db_->transaction(body);
    db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
    // A transaction that throws leaves before this point, so nothing is announced for an entry
    // that was not written.
    if (poke_) {
        poke_();
    }
    co_return entryId;
}

}  // namespace korvane::members
