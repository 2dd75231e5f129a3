/*
 * Builds a range request within its limits and keeps the month grid's state while a range is
 * picked. open takes the range of a request from pickDateRange as already chosen and shows the
 * month it ends in. Taps come through selectDay to select, which moves the chosen days, and the
 * month steps go through show. Each of these ends in changed, so QML reads the properties again.
 */
#include "app/frame/views/date_range_pick.h"

#include "app/frame/frame_providers.h"
#include "app/frame/texts.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/calendar_grid.h"

#include <algorithm>

namespace korvane::frame {

DateRangePickRequest pickDateRange(const QDate& first, const QDate& last, const QDate& initialStart,
                                   const QDate& initialEnd, const QDate& today, const QString& helpText)
{
    // The last day is raised to the first before the clamps below, since std::clamp needs a lower
    // bound that is not above the upper one.
    DateRangePickRequest r{first, std::max(first, last), initialStart, initialEnd, today, helpText};
    if (r.initialEnd < r.initialStart) std::swap(r.initialStart, r.initialEnd);
    r.initialStart = std::clamp(r.initialStart, r.first, r.last);
    r.initialEnd = std::clamp(r.initialEnd, r.first, r.last);
    return r;
}

DateRangePickerModel::DateRangePickerModel(QObject* parent) : QObject(parent)
{
    const QDate now = QDate::currentDate();
    // Gives the model a valid month and range before the first call of open.
    open(pickDateRange(now.addYears(-1), now, now, now, now, {}));
}

void DateRangePickerModel::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    ProviderContainer* c = AppScope::containerFor(app);
    if (!c) return;
    auto follow = [this, c] { setContext(c->read(gymContextProvider).value()); };
    connect(&c->read(gymContextProvider), &Notifier::changed, this, follow);
    // The signal reports later changes only, so the current context is taken once here.
    follow();
}

void DateRangePickerModel::setContext(GymContext ctx)
{
    ctx_ = std::move(ctx);
    emit changed();
}

void DateRangePickerModel::open(const DateRangePickRequest& request)
{
    request_ = request;
    start_ = request.initialStart;
    end_ = request.initialEnd;
    show(request.initialEnd.isValid() ? request.initialEnd : request.initialStart);
}

QString DateRangePickerModel::title() const
{
    return ctx_.formatMonthYear(shown_.year(), shown_.month());
}

QVariantList DateRangePickerModel::weekdays() const
{
    return weekdayHeads(ctx_.locale());
}

QVariantList DateRangePickerModel::days() const
{
    QVariantList out;
    const QDate now = today();
    // end() falls back to the start, so a lone start marks its cell as both ends and no cell as
    // inside. With the 10th to the 14th chosen, the 11th to the 13th are inside.
    const QDate last = end();
    for (int day : monthGridDays(shown_.year(), shown_.month(), weekStart(ctx_.locale()))) {
        if (day == 0) {
            out.append(QVariantMap{{"day", 0}});
            continue;
        }
        const QDate date(shown_.year(), shown_.month(), day);
        out.append(QVariantMap{{"day", day},
                               {"text", ctx_.localizeDigits(QString::number(day))},
                               {"label", ctx_.formatCalendarDate(date)},
                               {"selectable", selectable(date)},
                               {"today", date == now},
                               {"start", date == start_},
                               {"end", date == last},
                               {"inside", start_.isValid() && date > start_ && date < last}});
    }
    return out;
}

QVariantMap DateRangePickerModel::texts() const
{
    const bool en = ctx_.locale() == QLatin1String("en");
    return {{"ok", texts::ok.pick(en)},
            {"cancel", texts::cancel.pick(en)},
            {"previousMonth", texts::previousMonth.pick(en)},
            {"nextMonth", texts::nextMonth.pick(en)}};
}

QString DateRangePickerModel::rangeText() const
{
    if (!start_.isValid()) return {};
    return ctx_.formatShortCalendarDate(start_) + QStringLiteral(" – ") + ctx_.formatShortCalendarDate(end());
}

bool DateRangePickerModel::canGoBack() const
{
    return shown_ > QDate(request_.first.year(), request_.first.month(), 1);
}

bool DateRangePickerModel::canGoForward() const
{
    // Compares first days of months: with a last day of 15 March, testing 1 March against the 15th
    // itself would allow a step into April.
    return shown_ < QDate(request_.last.year(), request_.last.month(), 1);
}

void DateRangePickerModel::selectDay(int day)
{
    // Blank cells carry day 0 and stop here.
    if (day >= 1 && day <= shown_.daysInMonth()) select(QDate(shown_.year(), shown_.month(), day));
}

void DateRangePickerModel::select(const QDate& day)
{
    if (!selectable(day)) return;
    // Only a lone start can gain an end. Taps on 10, 14 and 12 give 10 alone, 10 to 14, then 12
    // alone. Two taps on 10 make a one-day range.
    if (start_.isValid() && !end_.isValid() && day >= start_) {
        end_ = day;
    } else {
        start_ = day;
        end_ = QDate();
    }
    emit changed();
}

bool DateRangePickerModel::selectable(const QDate& day) const
{
    return day >= request_.first && day <= request_.last;
}

void DateRangePickerModel::previousMonth()
{
    if (canGoBack()) show(shown_.addMonths(-1));
}

void DateRangePickerModel::nextMonth()
{
    if (canGoForward()) show(shown_.addMonths(1));
}

void DateRangePickerModel::show(QDate month)
{
    // canGoBack and canGoForward rely on the shown date being day 1.
    shown_ = QDate(month.year(), month.month(), 1);
    emit changed();
}

}  // namespace korvane::frame
