#pragma once
// Texts that several members screens show (the list, a member's page and form, the
// check-in screen), each in one place. A screen's own texts stay beside its code.
#include "app/frame/texts.h"
#include "app/server/server_texts.h"
#include "app/subscriptions/core/subscriptions_texts.h"

namespace korvane::membersviews::texts {

using frame::AppText;

// Subscription status, as the chips and the filters name it.
inline constexpr const AppText& chipActive = subscriptions::texts::active;
inline constexpr AppText chipExpiring{"ينتهي قريباً", "Expiring soon"};
inline constexpr const AppText& chipExpired = subscriptions::texts::expired;
inline constexpr const AppText& chipFrozen = subscriptions::texts::frozen;
inline constexpr AppText chipStartsPrefix{"يبدأ في ", "Starts "};
inline constexpr AppText chipStartingSoon{"سيبدأ قريباً", "Starting soon"};

// A member.
inline constexpr AppText numberPrefix{"رقم ", "No. "};
inline constexpr AppText newMember{"عضو جديد", "New member"};
inline constexpr AppText noPhone{"لا رقم هاتف", "No phone number"};
inline constexpr AppText dormant{"خامل", "Dormant"};
inline constexpr AppText fixPhone{"رقم مكرر على الخادم — عدّل الرقم ليُحفظ",
                                  "Duplicate number on the server — edit the number to sync"};
inline constexpr AppText fixName{"اسم مكرر على الخادم — عدّل الاسم ليُحفظ",
                                 "Duplicate name on the server — edit the name to sync"};

inline constexpr const AppText& phoneInvalid = frame::texts::signInPhoneInvalidPrefix;
inline constexpr const AppText& men = frame::texts::audienceMale;
inline constexpr const AppText& women = frame::texts::audienceFemale;
inline constexpr const AppText& failure = server::texts::unexpectedError;

// Visits.
inline constexpr AppText exception{"استثناء", "Exception"};
inline constexpr AppText dropIn{"دخول يومي", "Drop-in"};

}  // namespace korvane::membersviews::texts
