/*
 * Holds the Arabic and English wording shared by member screens as compile-time constants, Arabic
 * first in each pair; callers choose a side with pick(english).
 */
#pragma once
// Texts more than one member screen shows, Arabic/English side by side.
#include "app/frame/app_localizations.h"

namespace korvane::membersviews::texts {
using frame::AppText;

inline constexpr AppText failure{"حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم.",
                                 "Something went wrong. Please try again, and contact support if it keeps happening."};
inline constexpr AppText noPhone{"لا رقم هاتف", "No phone number"};
inline constexpr AppText fixPhone{"رقم مكرر على الخادم — عدّل الرقم ليُحفظ", "Duplicate number on the server — edit the number to sync"};
inline constexpr AppText fixName{"اسم مكرر على الخادم — عدّل الاسم ليُحفظ", "Duplicate name on the server — edit the name to sync"};
// Both sides stop after a trailing space, because the sentence is complete only once a sample
// number is appended to it.
inline constexpr AppText phoneInvalid{"رقم الهاتف غير صحيح. اكتبه كما هو على الهاتف، مثل ",
                                      "That phone number isn't valid. Type it as it appears on the phone, like "};
inline constexpr AppText men{"رجال", "Men"};
inline constexpr AppText women{"نساء", "Women"};

}  // namespace korvane::membersviews::texts
