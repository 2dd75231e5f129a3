#pragma once
// The English desk in UTC that the view tests read their texts in.
#include "app/frame/gym_context.h"

namespace korvane::test {

inline frame::GymContext en()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

}  // namespace korvane::test
