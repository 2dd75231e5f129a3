#pragma once
// The period, day and month that the reports are asked for. Every "today" is the
// calendar day of the device clock in the gym's zone.
#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/server/report_models.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace korvane::accounts {

using frame::dateKey;  // "YYYY-MM-DD"
using server::ReportGranularity;

enum class ReportPeriodKind { today, month, year, custom };

// A run of calendar days of the gym, both ends included; `to` is never before `from`.
struct ReportPeriod {
    ReportPeriodKind kind = ReportPeriodKind::today;
    QDate from;
    QDate to;

    static ReportPeriod today(const QDate& d);
    static ReportPeriod thisMonth(const QDate& d);
    static ReportPeriod thisYear(const QDate& d);
    // The earlier day first, whichever order they come in.
    static ReportPeriod custom(const QDate& a, const QDate& b);
    // Custom gives the single day d.
    static ReportPeriod forKind(ReportPeriodKind kind, const QDate& d);

    qint64 dayCount() const { return from.daysTo(to) + 1; }
    bool isSingleDay() const { return from == to; }
    // The chart's step: a year by months, up to 62 days by days, over 1098 by years.
    ReportGranularity granularity() const;

    bool operator==(const ReportPeriod&) const = default;
};

// "day", "month" or "year".
QString granularityText(ReportGranularity g);
// "YYYY-MM" of the day's month.
QString monthKey(const QDate& date);

// The device clock as an instant in UTC; tests give a fixed one.
using DeviceClock = std::function<QDateTime()>;
extern const frame::Provider<DeviceClock> deviceClockProvider;

// The device clock's instant in the gym's zone (UTC when the zone is unknown).
QDateTime nowInGymZone(frame::ProviderContainer& c);
QDate gymToday(frame::ProviderContainer& c);

// The Accounts period. It does not move at midnight by itself; refresh re-anchors it.
class ReportPeriodNotifier : public frame::StateNotifier<ReportPeriod> {
public:
    explicit ReportPeriodNotifier(frame::ProviderContainer& c);

    // Today, month and year move to today; custom stays.
    void refresh();
    // Custom is set through setCustom only.
    void setKind(ReportPeriodKind kind);
    void setCustom(const QDate& a, const QDate& b);

private:
    frame::ProviderContainer* c_;
};

class ReportDateNotifier : public frame::StateNotifier<QDate> {
public:
    explicit ReportDateNotifier(QDate initial) : StateNotifier(initial) {}
};

extern const frame::Provider<ReportPeriodNotifier> reportPeriodProvider;
// The cash book's day; starts as today.
extern const frame::Provider<ReportDateNotifier> cashBookDayProvider;
// The first day of the frequent-guests month; starts as this month.
extern const frame::Provider<ReportDateNotifier> guestsMonthProvider;

// What the range picker offers: 1 January three years back up to today, opening on the
// current period with any day after today replaced by today.
struct ReportRangeChoice {
    QDate firstDay;
    QDate lastDay;
    QDate initialFrom;
    QDate initialTo;

    bool operator==(const ReportRangeChoice&) const = default;
};
ReportRangeChoice reportRangeChoice(const ReportPeriod& current, const QDate& today);

}  // namespace korvane::accounts
