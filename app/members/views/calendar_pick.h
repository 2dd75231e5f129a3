#pragma once
// The member form's birth date through the app's one date picker (the frame's).
#include "app/frame/views/calendar_grid.h"
#include "app/frame/views/calendar_pick.h"

#include <QDate>
#include <QString>

#include <optional>

namespace korvane::membersviews {

using frame::CalendarEntryMode;
using frame::CalendarPickerModel;
using frame::CalendarPickRequest;
using frame::kCalendarGridCells;
using frame::monthGridDays;
using frame::pickCalendarDate;
using frame::weekdayHeads;
using frame::weekdayOrder;
using frame::weekStart;

// 1 January a hundred years back to today, opening on the stored date, else on
// 1 January twenty-five years back, under the title `title`.
CalendarPickRequest birthDatePick(const QDate& today, const std::optional<QString>& storedIsoDate,
                                  const QString& title = {});

}  // namespace korvane::membersviews
