#pragma once
// A member's right to enter is never stored: it follows, at a given instant, from the
// member's subscriptions and freezes. Pure functions; callers pass the server-corrected now.
#include "app/database/rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane::subscriptions {

enum class MembershipStatus { active, expiring, expired, frozen, upcoming, none };

// "MembershipStatus.active" ...
QString membershipStatusText(MembershipStatus status);

struct MembershipState {
    MembershipStatus status = MembershipStatus::none;
    std::optional<db::SubscriptionRow> subscription;
    std::optional<qint64> daysLeft;

    bool operator==(const MembershipState&) const = default;
};

// Status none, no subscription, no days.
const MembershipState& noSubscriptionState();

inline constexpr qint64 kMicrosPerDay = 86'400'000'000LL;

// The expiring window: the largest reminder day, 0 for an empty list.
int expiringWindowOf(const QList<qint64>& reminderDaysBefore);

MembershipState memberSubscriptionState(int expiringWindowDays, const QList<db::SubscriptionFreezeRow>& freezes,
                                        const db::DateTime& now, const QList<db::SubscriptionRow>& subscriptions);

// The status stored into a row when it is sold, edited or resumed.
db::SubscriptionStatus subscriptionStatusOf(const db::DateTime& endsAt, int expiringWindowDays, const db::DateTime& now,
                                            const std::optional<db::DateTime>& startsAt = std::nullopt);

// Where a sale starting at `at` really starts: the end of the latest subscription that
// covers `at`, else `at` (one level only).
db::DateTime renewalStartFrom(const QList<db::SubscriptionRow>& subscriptions, const db::DateTime& at);
// The end of the chain of subscriptions covering `from`, followed to its last renewal.
db::DateTime renewalChainEnd(const QList<db::SubscriptionRow>& subscriptions, const db::DateTime& from);

enum class HistoryLabel { cancelled, frozen, active, expired, upcoming };
HistoryLabel historyLabelOf(const db::SubscriptionRow& subscription, bool hasOpenFreeze, const db::DateTime& now);
QString historyLabelText(HistoryLabel label, bool arabic);

}  // namespace korvane::subscriptions
