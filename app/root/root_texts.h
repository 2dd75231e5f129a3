#pragma once
// Texts of the root view and the shell.
#include "app/frame/texts.h"

namespace korvane::root::texts {

using frame::AppText;

// The shell's tabs and back button are the frame's.
using frame::texts::back;
using frame::texts::pressBackAgainToExit;
using frame::texts::tabAccounts;
using frame::texts::tabCheckin;
using frame::texts::tabMembers;
using frame::texts::tabSettings;

inline constexpr AppText comingSoon{"هذه الشاشة قيد الإنشاء", "This screen is being built"};
inline constexpr AppText pageNotFound{"الصفحة غير موجودة", "Page not found"};
inline constexpr AppText continueLabel{"متابعة", "Continue"};

// The full-window message when the local database cannot be used at start-up: what
// happened, the reason, what to do; the file's place follows them.
inline constexpr AppText databaseStopped{"تعذّر فتح قاعدة البيانات المحلية، لذلك توقف التطبيق دون أن يكتب شيئًا.",
                                         "The local database could not be opened, so the app stopped without writing "
                                         "anything."};
inline constexpr AppText databaseNewer{
    "ملف البيانات محفوظ بإصدار أحدث من كورفان. ثبّت أحدث إصدار ثم افتح التطبيق مرة أخرى.",
    "The data file was saved by a newer version of korvane. Install the latest "
    "version, then open the app again."};
inline constexpr AppText databaseNotOurs{"ملف البيانات ليس ملفاً من كورفان.", "The data file is not a korvane file."};
inline constexpr AppText databaseDamaged{"ملف البيانات تالف.", "The data file is damaged."};
inline constexpr AppText databaseReadOnly{"لا يُسمح للتطبيق بالحفظ في ملف البيانات أو في مجلده.",
                                          "The app is not allowed to save to the data file or its folder."};
inline constexpr AppText databaseUnreadable{"لا يستطيع التطبيق قراءة ملف البيانات.",
                                            "The app cannot read the data file."};
inline constexpr AppText databaseKeepFile{"تواصل مع الدعم واترك هذا الملف كما هو.",
                                          "Contact support and leave this file as it is."};

}  // namespace korvane::root::texts
