#pragma once
// Texts of the notifications bell and the notifications screen.
#include "app/frame/texts.h"

namespace korvane::sync::notificationtexts {

using frame::AppText;

// The bell's tooltip by the plural form of the unread count ({n}); English has no two,
// few or many form.
inline constexpr AppText unreadZero{"لا إشعارات غير مقروءة", "No unread notifications"};
inline constexpr AppText unreadOne{"إشعار واحد غير مقروء", "1 unread notification"};
inline constexpr AppText unreadTwo{"إشعاران غير مقروءان", "{n} unread notifications"};
inline constexpr AppText unreadFew{"{n} إشعارات غير مقروءة", "{n} unread notifications"};
inline constexpr AppText unreadOther{"{n} إشعاراً غير مقروء", "{n} unread notifications"};

// The screen.
inline constexpr AppText title{"الإشعارات", "Notifications"};
inline constexpr AppText markAllRead{"تعليم الكل كمقروء", "Mark all as read"};
inline constexpr AppText preferences{"تفضيلات الإشعارات", "Notification preferences"};
inline constexpr AppText emptyTitle{"لا إشعارات بعد", "No notifications yet"};
inline constexpr AppText emptyBody{"ستظهر هنا تنبيهات الاشتراكات والدفعات والمزامنة.",
                                   "Alerts about subscriptions, payments and sync will appear here."};
inline constexpr AppText showMore{"عرض المزيد", "Show more"};
inline constexpr AppText failure{"حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم.",
                                 "Something went wrong. Please try again, and contact support if it keeps happening."};
inline constexpr AppText savedCaption{"آخر الإشعارات المحفوظة على الهاتف — تتحدّث عند الاتصال.",
                                      "The last notifications saved on this phone — refreshed when online."};
inline constexpr AppText unread{"غير مقروء", "Unread"};

}  // namespace korvane::sync::notificationtexts
