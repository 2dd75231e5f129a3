#include "app/members/views/calendar_pick.h"

namespace korvane::membersviews {

CalendarPickRequest pickCalendarDate(const QDateTime& first, const QDateTime& initial, const QDateTime& last,
                                     const QString& helpText, CalendarEntryMode mode)
{
    CalendarPickRequest r{first.date(), initial.date(), last.date(), helpText, mode};
    if (r.last < r.first) r.last = r.first;
    if (r.initial < r.first) r.initial = r.first;
    if (r.initial > r.last) r.initial = r.last;
    return r;
}

CalendarPickRequest birthDatePick(const QDate& today, const std::optional<QString>& storedIsoDate)
{
    QDate initial = QDate(today.year() - 25, 1, 1);
    if (storedIsoDate) {
        const QDate stored = QDate::fromString(*storedIsoDate, Qt::ISODate);
        if (stored.isValid()) initial = stored;
    }
    return pickCalendarDate(QDateTime(QDate(today.year() - 100, 1, 1), QTime()), QDateTime(initial, QTime()),
                            QDateTime(today, QTime()));
}

CalendarPickerModel::CalendarPickerModel(QObject* parent) : QObject(parent)
{
    open(birthDatePick(QDate::currentDate(), std::nullopt));
}

void CalendarPickerModel::open(const CalendarPickRequest& request)
{
    request_ = request;
    selected_ = request.initial;
    show(request.initial);
}

void CalendarPickerModel::openBirthDate(const QString& storedIsoDate)
{
    open(birthDatePick(QDate::currentDate(), storedIsoDate.isEmpty() ? std::nullopt : std::optional<QString>(storedIsoDate)));
}

void CalendarPickerModel::show(QDate month)
{
    shown_ = QDate(month.year(), month.month(), 1);
    emit changed();
}

bool CalendarPickerModel::canGoBack() const { return shown_ > QDate(request_.first.year(), request_.first.month(), 1); }

bool CalendarPickerModel::canGoForward() const { return shown_ < QDate(request_.last.year(), request_.last.month(), 1); }

bool CalendarPickerModel::selectable(const QDate& day) const { return day >= request_.first && day <= request_.last; }

void CalendarPickerModel::select(const QDate& day)
{
    if (!selectable(day)) return;
    selected_ = day;
    emit changed();
}

void CalendarPickerModel::previousMonth()
{
    if (canGoBack()) show(shown_.addMonths(-1));
}

void CalendarPickerModel::nextMonth()
{
    if (canGoForward()) show(shown_.addMonths(1));
}

void CalendarPickerModel::previousYear()
{
    const QDate target = shown_.addYears(-1);
    show(std::max(target, QDate(request_.first.year(), request_.first.month(), 1)));
}

void CalendarPickerModel::nextYear()
{
    const QDate target = shown_.addYears(1);
    show(std::min(target, QDate(request_.last.year(), request_.last.month(), 1)));
}

}  // namespace korvane::membersviews
