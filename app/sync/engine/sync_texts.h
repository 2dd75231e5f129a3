/*
 * Pairs each message in Arabic and English as compile-time constants, from which the sync bar code
 * picks one by locale. Several are fragments joined in code, so their spaces and missing full
 * stops matter.
 */
#pragma once
// Texts of the sync status bar and of the full re-sync.
#include "app/frame/texts.h"

namespace korvane::sync::texts {

using frame::AppText;

// The bar's status; "Last sync " is followed by a relative time.
inline constexpr AppText storageFailing{"تعذّر الحفظ على الهاتف — أعد تشغيل التطبيق",
                                        "Couldn't save on this phone — restart the app"};
// Like the other statuses, it has no closing full stop, because " · " and the pending count may
// follow.
inline constexpr AppText syncing{"جارٍ المزامنة…", "Syncing…"};
inline constexpr AppText offline{"غير متصل — العمل محفوظ على الهاتف", "Offline — work is saved on this phone"};
inline constexpr AppText notSyncedYet{"لم تتم المزامنة بعد", "Not synced yet"};
// The trailing space is needed: the relative time is appended directly.
inline constexpr AppText lastSyncPrefix{"آخر مزامنة ", "Last sync "};
// Joined to the next text with ". ", so it must not end in a full stop itself.
inline constexpr AppText tapToSync{"اضغط للمزامنة الآن", "Tap to sync now"};
inline constexpr AppText longPressToResync{"اضغط مطولاً لإعادة مزامنة كاملة", "Long-press for a full re-sync"};

// The full re-sync's sheet and outcome. Several unsent operations read
// prefix + count + suffix.
inline constexpr AppText resyncTitle{"إعادة مزامنة كاملة؟", "Full re-sync?"};
// This promise rests on the engine wiping only after a sync without error that left nothing
// pending.
inline constexpr AppText resyncBody{
    "يُحذف ما على هذا الهاتف من بيانات النادي ثم يُنزَّل كاملاً من الخادم. لا يُفقد أي عمل: العمليات غير "
    "المرفوعة تُرفع أولاً، وإن تعذّر ذلك لا يُحذف شيء. يحتاج اتصالاً بالإنترنت وقد يستغرق دقيقة.",
    "The gym data on this phone is deleted and downloaded again from the server. Nothing is lost: unsent "
    "work is uploaded first, and if that fails nothing is deleted. Needs internet and may take a minute."};
inline constexpr AppText resyncConfirm{"إعادة المزامنة", "Re-sync"};
inline constexpr AppText resyncDone{"اكتملت إعادة المزامنة.", "Re-sync complete."};
inline constexpr AppText resyncOnePending{"توجد عملية لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى.",
                                          "1 operation hasn't been uploaded yet, so nothing was deleted. Check the "
                                          "connection and try again."};
// English starts with the count, so its prefix is empty; Arabic needs a word before it.
inline constexpr AppText resyncPendingPrefix{"توجد ", ""};
inline constexpr AppText resyncPendingSuffix{
    " عمليات لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى.",
    " operations haven't been uploaded yet, so nothing was deleted. Check the connection and try again."};
// Used when no unsent work is reported. It does not say whether data was deleted, because the
// failure may come before or after the wipe.
inline constexpr AppText resyncFailed{"تعذّر إكمال إعادة المزامنة. تحقق من الاتصال ثم اضغط على شريط المزامنة.",
                                      "Couldn't finish the re-sync. Check the connection, then tap the sync bar."};

}  // namespace korvane::sync::texts
