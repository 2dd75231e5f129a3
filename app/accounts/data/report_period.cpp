/*
 * Works out which calendar days the reports cover and holds the current choice. The device clock
 * gives an instant, the gym's zone turns it into a day, and the period factories build a range
 * from that day. The notifiers start from it, and the period notifier computes it again when asked
 * to refresh or to switch kind.
 */
#include "app/accounts/data/report_period.h"

#include <algorithm>

namespace korvane::accounts {

ReportPeriod ReportPeriod::today(const QDate& d)
{
    return {.kind = ReportPeriodKind::today, .from = d, .to = d};
}

// The range ends on d, not on the last day of the month: 17 May gives 1 to 17 May.
ReportPeriod ReportPeriod::thisMonth(const QDate& d)
{
    return {.kind = ReportPeriodKind::month, .from = QDate(d.year(), d.month(), 1), .to = d};
}

ReportPeriod ReportPeriod::thisYear(const QDate& d)
{
    return {.kind = ReportPeriodKind::year, .from = QDate(d.year(), 1, 1), .to = d};
}

ReportPeriod ReportPeriod::custom(const QDate& a, const QDate& b)
{
    return {.kind = ReportPeriodKind::custom, .from = std::min(a, b), .to = std::max(a, b)};
}

ReportPeriod ReportPeriod::forKind(ReportPeriodKind kind, const QDate& d)
{
    switch (kind) {
    case ReportPeriodKind::today:
        return today(d);
    case ReportPeriodKind::month:
        return thisMonth(d);
    case ReportPeriodKind::year:
        return thisYear(d);
    case ReportPeriodKind::custom:
        break;
    }
    // Custom has no range of its own to derive from one day, so it falls out of the switch to
    // here.
    return custom(d, d);
}

ReportGranularity ReportPeriod::granularity() const
{
    // The kind is tested before the length, because a year period seen on 5 January has only 5
    // days and would otherwise be charted by days.
    if (kind == ReportPeriodKind::year) {
        return ReportGranularity::month;
    }
    const qint64 days = dayCount();
    // Both limits are inclusive on the lower side: 62 days go by day, 63 and 1098 by month, 1099
    // by year.
    if (days <= 62) {
        return ReportGranularity::day;
    }
    if (days > 1098) {
        return ReportGranularity::year;
    }
    return ReportGranularity::month;
}

QString granularityText(ReportGranularity g)
{
    return server::wireText(g);
}

QString monthKey(const QDate& date)
{
    return QString::number(date.year()) + QLatin1Char('-') + frame::twoDigits(date.month());
}

const frame::Provider<DeviceClock> deviceClockProvider{
    "deviceClockProvider", [](frame::ProviderContainer&) {
        return std::make_unique<DeviceClock>([] { return QDateTime::currentDateTimeUtc(); });
    }};

// The zone can move the date: 31 May 20:30 UTC is 1 June 01:30 in a UTC+5 zone, so gymToday gives
// 1 June.
QDateTime nowInGymZone(frame::ProviderContainer& c)
{
    return c.read(deviceClockProvider)().toTimeZone(c.read(frame::gymContextProvider).value().location());
}

QDate gymToday(frame::ProviderContainer& c)
{
    return nowInGymZone(c).date();
}

// The base class is initialised before c_, so the starting period has to be computed from the
// parameter c.
ReportPeriodNotifier::ReportPeriodNotifier(frame::ProviderContainer& c)
    : StateNotifier(ReportPeriod::thisMonth(gymToday(c))), c_(&c)
{
}

// A month period chosen on 31 May becomes 1 June to 1 June when refreshed the next day. The kind
// stays; only the days are derived again.
void ReportPeriodNotifier::refresh()
{
    if (state().kind != ReportPeriodKind::custom) {
        setState(ReportPeriod::forKind(state().kind, gymToday(*c_)));
    }
}

void ReportPeriodNotifier::setKind(ReportPeriodKind kind)
{
    // Custom is ignored because a kind alone brings no days with it; the current period then stays
    // as it is.
    if (kind != ReportPeriodKind::custom) {
        setState(ReportPeriod::forKind(kind, gymToday(*c_)));
    }
}

void ReportPeriodNotifier::setCustom(const QDate& a, const QDate& b)
{
    setState(ReportPeriod::custom(a, b));
}

const frame::Provider<ReportPeriodNotifier> reportPeriodProvider{
    "reportPeriodProvider", [](frame::ProviderContainer& c) { return std::make_unique<ReportPeriodNotifier>(c); }};

const frame::Provider<ReportDateNotifier> cashBookDayProvider{
    "cashBookDayProvider",
    [](frame::ProviderContainer& c) { return std::make_unique<ReportDateNotifier>(gymToday(c)); }};

const frame::Provider<ReportDateNotifier> guestsMonthProvider{
    "guestsMonthProvider", [](frame::ProviderContainer& c) {
        // The day is read once, so year and month come from the same instant even around midnight.
        const QDate today = gymToday(c);
        return std::make_unique<ReportDateNotifier>(QDate(today.year(), today.month(), 1));
    }};

// For a today of 17 May 2024 the first day offered is 1 January 2021. A current period of 10 to 20
// May opens as 10 to 17 May, and one wholly after today opens as today alone; capping both ends
// keeps them in order.
ReportRangeChoice reportRangeChoice(const ReportPeriod& current, const QDate& today)
{
    return {.firstDay = QDate(today.year() - 3, 1, 1),
            .lastDay = today,
            .initialFrom = std::min(current.from, today),
            .initialTo = std::min(current.to, today)};
}

}  // namespace korvane::accounts
