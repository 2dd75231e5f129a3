/*
 * Turns pointer movement into a sheet height: begin() remembers the fraction, moveTo() measures
 * each step from that start, and end() tells whether the last one fell below the minimum.
 */
#include "app/members/views/sheet_drag.h"

#include <algorithm>

namespace korvane::membersviews {

void SheetDrag::setInitial(qreal v)
{
    if (qFuzzyCompare(initial_, v)) return;
    initial_ = v;
    emit changed();
}

void SheetDrag::setMinimum(qreal v)
{
    if (qFuzzyCompare(minimum_, v)) return;
    minimum_ = v;
    emit changed();
}

void SheetDrag::setMaximum(qreal v)
{
    if (qFuzzyCompare(maximum_, v)) return;
    maximum_ = v;
    emit changed();
}

void SheetDrag::setFraction(qreal v)
{
    if (qFuzzyCompare(fraction_, v)) return;
    fraction_ = v;
    emit changed();
}

void SheetDrag::opened()
{
    dragging_ = false;
    belowMinimum_ = false;
    setFraction(std::clamp(initial_, minimum_, maximum_));
}

void SheetDrag::begin()
{
    dragging_ = true;
    belowMinimum_ = false;
    start_ = fraction_;
}

void SheetDrag::moveTo(qreal dy, qreal screenHeight)
{
    if (!dragging_ || screenHeight <= 0) return;
    // Starting at 0.6, 320 of 800 pixels down want 0.2; with a minimum of 0.25 the sheet stops
    // there and is marked to close. Moving back up clears the mark.
    const qreal wanted = start_ - dy / screenHeight;
    belowMinimum_ = wanted < minimum_;
    setFraction(std::clamp(wanted, minimum_, maximum_));
}

bool SheetDrag::end()
{
    const bool close = dragging_ && belowMinimum_;
    dragging_ = false;
    belowMinimum_ = false;
    return close;
}

}  // namespace korvane::membersviews
