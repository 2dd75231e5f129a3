/*
 * Works out where a member stands from their subscription rows, freezes and the current time, and
 * where a renewal should begin. The functions keep no changing state and take the time as an
 * argument, so the same input gives the same answer. Cancelled rows are left out of the member
 * state and the renewal dates. Periods include their start and exclude their end, so a
 * subscription ending exactly now is over.
 */
#include "app/subscriptions/core/membership_state.h"

#include "app/subscriptions/core/subscriptions_texts.h"

#include <algorithm>

namespace korvane::subscriptions {

namespace {
using db::DateTime;
using db::SubscriptionRow;
using db::SubscriptionStatus;

qint64 us(const DateTime& d)
{
    return d.micros();
}

bool isCancelled(const SubscriptionRow& s)
{
    return s.status == SubscriptionStatus::cancelled;
}

// A freeze is open as long as it has no resume time.
bool hasOpenFreeze(const QList<db::SubscriptionFreezeRow>& freezes, const QString& subscriptionId)
{
    return std::any_of(freezes.begin(), freezes.end(), [&](const db::SubscriptionFreezeRow& f) {
        return f.subscriptionId == subscriptionId && !f.resumedAt.has_value();
    });
}
}  // namespace

QString membershipStatusText(MembershipStatus status)
{
    // Indexed by the enum's numeric value, so the order here must follow the order of the
    // enumerators.
    static const char* const names[] = {"active", "expiring", "expired", "frozen", "upcoming", "none"};
    return QStringLiteral("MembershipStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

const MembershipState& noSubscriptionState()
{
    static const MembershipState none{};
    return none;
}

// The earliest reminder sets the window: 3, 7 and 1 days before give 7. An empty list or only
// negative values give 0, which means no expiring phase.
int expiringWindowOf(const QList<qint64>& reminderDaysBefore)
{
    if (reminderDaysBefore.isEmpty()) {
        return 0;
    }
    return static_cast<int>(
        std::max<qint64>(0, *std::max_element(reminderDaysBefore.begin(), reminderDaysBefore.end())));
}

MembershipState memberSubscriptionState(int expiringWindowDays, const QList<db::SubscriptionFreezeRow>& freezes,
                                        const DateTime& now, const QList<SubscriptionRow>& subscriptions)
{
    // Pointers keep the sorts cheap: the members list runs this for every member.
    std::vector<const SubscriptionRow*> list;
    list.reserve(subscriptions.size());
    for (const SubscriptionRow& s : subscriptions) {
        if (!isCancelled(s)) {
            list.push_back(&s);
        }
    }
    if (list.empty()) {
        return noSubscriptionState();
    }
    // Ordering by end makes the last started row in the loop below the one that ends latest. Among
    // equal ends, the later input row wins.
    std::stable_sort(list.begin(), list.end(),
                     [](const SubscriptionRow* a, const SubscriptionRow* b) { return us(a->endsAt) < us(b->endsAt); });

    const qint64 t = us(now);
    const SubscriptionRow* current = nullptr;
    std::vector<const SubscriptionRow*> future;
    for (const SubscriptionRow* s : list) {
        if (us(s->startsAt) <= t) {
            current = s;  // the last started one in ends_at order
        } else {
            future.push_back(s);
        }
    }
    std::stable_sort(future.begin(), future.end(), [](const SubscriptionRow* a, const SubscriptionRow* b) {
        return us(a->startsAt) < us(b->startsAt);
    });
    // The list is not empty, so if nothing has started there is at least one future row, and the
    // first is the next to start.
    if (!current) {
        return MembershipState{MembershipStatus::upcoming, *future.front(), std::nullopt};
    }

    // Chained renewals: a renewal sold ahead takes over as the current subscription.
    for (const SubscriptionRow* s : list) {
        // With a current end on day 30, a renewal for days 30 to 60 takes over, and one for days
        // 60 to 90 follows in the same pass because the list is in end order. One starting on day
        // 31 leaves a gap and is not joined. If the current one has already ended, no future start
        // can meet the condition.
        if (us(s->startsAt) > t && us(s->startsAt) <= us(current->endsAt) && us(s->endsAt) > us(current->endsAt)) {
            current = s;
        }
    }
    // Only a freeze of the current subscription counts: one left open on a subscription
    // that a renewal has replaced does not freeze the member.
    if (hasOpenFreeze(freezes, current->id)) {
        return MembershipState{MembershipStatus::frozen, *current, std::nullopt};
    }

    const qint64 end = us(current->endsAt);
    if (t < end) {
        // Whole days, rounded down: 47 hours left give 1, and under 24 hours give 0. After a
        // chained renewal the count runs to that renewal's end.
        const qint64 daysLeft = ((end - t) / 3'600'000'000LL) / 24;
        // With a 7 day window, exactly 7 days before the end already counts as expiring.
        const bool active = t < end - static_cast<qint64>(expiringWindowDays) * kMicrosPerDay;
        return MembershipState{active ? MembershipStatus::active : MembershipStatus::expiring, *current, daysLeft};
    }
    if (future.empty()) {
        return MembershipState{MembershipStatus::expired, *current, std::nullopt};
    }
    // The current one has ended and another begins later, so the member is upcoming and not
    // expired.
    return MembershipState{MembershipStatus::upcoming, *future.front(), std::nullopt};
}

// Judges a single period by the same boundaries as memberSubscriptionState. Without a start time
// the period is taken as already begun; freezes and cancellation are not considered here.
SubscriptionStatus subscriptionStatusOf(const DateTime& endsAt, int expiringWindowDays, const DateTime& now,
                                        const std::optional<DateTime>& startsAt)
{
    if (startsAt && us(*startsAt) > us(now)) {
        return SubscriptionStatus::upcoming;
    }
    if (us(now) >= us(endsAt)) {
        return SubscriptionStatus::expired;
    }
    if (us(now) < us(endsAt) - static_cast<qint64>(expiringWindowDays) * kMicrosPerDay) {
        return SubscriptionStatus::active;
    }
    return SubscriptionStatus::expiring;
}

// Looks one step ahead only: the latest end among rows running at the given time, or that time
// itself if none is running. For rows of days 0 to 30 and 30 to 60, day 10 gives 30, whereas
// renewalChainEnd gives 60.
DateTime renewalStartFrom(const QList<SubscriptionRow>& subscriptions, const DateTime& at)
{
    std::optional<DateTime> latest;
    for (const SubscriptionRow& s : subscriptions) {
        if (!isCancelled(s) && us(s.startsAt) <= us(at) && us(s.endsAt) > us(at)) {
            if (!latest || us(s.endsAt) > us(*latest)) {
                latest = s.endsAt;
            }
        }
    }
    return latest ? *latest : at;
}

DateTime renewalChainEnd(const QList<SubscriptionRow>& subscriptions, const DateTime& from)
{
    DateTime t = from;
    bool moved = true;
    // Rows may come in any order, so passes repeat until none extends the end. The loop finishes
    // because the time only moves forward and a row can move it just once.
    while (moved) {
        moved = false;
        for (const SubscriptionRow& s : subscriptions) {
            if (!isCancelled(s) && us(s.startsAt) <= us(t) && us(s.endsAt) > us(t)) {
                t = s.endsAt;
                moved = true;
            }
        }
    }
    return t;
}

// Cancellation outranks an open freeze, and both outrank the dates. The caller decides whether
// this row has an open freeze.
HistoryLabel historyLabelOf(const SubscriptionRow& s, bool openFreeze, const DateTime& now)
{
    if (isCancelled(s)) {
        return HistoryLabel::cancelled;
    }
    if (openFreeze) {
        return HistoryLabel::frozen;
    }
    if (us(s.startsAt) <= us(now)) {
        return us(now) < us(s.endsAt) ? HistoryLabel::active : HistoryLabel::expired;
    }
    return HistoryLabel::upcoming;
}

QString historyLabelText(HistoryLabel label, bool arabic)
{
    switch (label) {
    case HistoryLabel::cancelled:
        // pick expects whether the language is English, hence the negation here and below.
        return texts::cancelled.pick(!arabic);
    case HistoryLabel::frozen:
        return texts::frozen.pick(!arabic);
    case HistoryLabel::active:
        return texts::active.pick(!arabic);
    case HistoryLabel::expired:
        return texts::expired.pick(!arabic);
    case HistoryLabel::upcoming:
        return texts::upcoming.pick(!arabic);
    }
    return {};
}

}  // namespace korvane::subscriptions
