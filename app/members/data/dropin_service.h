#pragma once
// Drop-in guests: one visit paid in cash under a daily plan, without a member.
#include "app/members/data/members_repository.h"

namespace korvane::members {

// The daily plans offered for a guest of the chosen gender, in their order.
QList<db::PlanRow> eligibleDropInPlans(const QList<db::PlanRow>& dailyPlans, const std::optional<db::Gender>& gender);

sync::OutboxPayload dailyEntryPayload(const QString& entryId, qint64 planId, qint64 amount, const QString& currency,
                                      const db::DateTime& at, const std::optional<QString>& guestName,
                                      const std::optional<QString>& guestPhone, const std::optional<db::Gender>& gender,
                                      const QString& paymentId);

class DropInService : public std::enable_shared_from_this<DropInService> {
public:
    DropInService(db::AppDatabase& database, UserIdSource currentUserId, Clock clock, QString gymCurrency,
                  SyncPoke poke);

    // Writes the entry, its cash payment and "daily_entry.create" together; returns the entry id.
    QCoro::Task<QString> record(qint64 amount, std::optional<db::Gender> gender, QString guestName,
                                std::optional<QString> guestPhone, db::PlanRow plan);

private:
    db::AppDatabase* db_;
    UserIdSource userId_;
    Clock clock_;
    QString currency_;
    SyncPoke poke_;
};

}  // namespace korvane::members
