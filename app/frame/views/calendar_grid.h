#pragma once
// The month grid the app's date pickers share: which day sits in which cell, the
// week's first day and the column heads in the app language.
#include <QList>
#include <QString>
#include <QVariantList>
#include <Qt>

namespace korvane::frame {

// Six weeks of seven cells starting on `firstDay`, 0 for a blank before the first or
// after the last day of the month, else the day of the month.
inline constexpr int kCalendarGridCells = 42;
QList<int> monthGridDays(int year, int month, Qt::DayOfWeek firstDay);
// The first day of the week for the app language ("ar": Saturday, "en": Sunday).
Qt::DayOfWeek weekStart(const QString& language);
// The seven days of the week from `firstDay` on.
QList<Qt::DayOfWeek> weekdayOrder(Qt::DayOfWeek firstDay);
// The grid's column heads in column order: {short, long}. Arabic heads are single
// letters (the short Arabic names are the full ones and would not fit a column).
QVariantList weekdayHeads(const QString& language);

}  // namespace korvane::frame
