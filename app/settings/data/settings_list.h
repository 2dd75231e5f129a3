#pragma once
// The settings list: its 32 rows, which of them each role sees, and the texts the list
// computes (header lines, the unread count, the reminder days).
#include "app/frame/app_localizations.h"
#include "app/frame/gym_context.h"
#include "app/frame/session_state.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace korvane::settings {

enum class SettingsRowKind {
    header,         // the signed-in user and gym
    section,        // a section title
    page,           // a row that opens a page
    dataExport,     // the data export row
    whatsapp,       // the WhatsApp link row
    priceOverride,  // the staff price switch
    theme,          // the theme choice
    language,       // the language choice
    digits,         // the gym's digit style
    expiredSound,   // the check-in refusal sound
    signOut,        // the sign-out button
    note,           // the note under it
};

// Which users see a row.
enum class RowAudience { withSession, ownerOnly, always, notCheckin };

struct SettingsRowSpec {
    int number;
    SettingsRowKind kind;
    RowAudience audience;
    frame::AppText title;
    const char* icon;   // "" for none
    const char* route;  // "" for none
    const char* key;    // the element key, "" for none
};

// The rows top to bottom.
std::span<const SettingsRowSpec> settingsRowTable();
// The numbers of the rows a user sees; none: nobody is signed in.
QList<int> settingsRowsFor(std::optional<frame::UserRole> role);

// "Owner", "Staff", "Check-in only".
QString roleLabel(frame::UserRole role, bool english);

// The day count n as the chips and the Reminders row show it, digits western.
QString reminderDayText(qint64 n, bool english);
// The Reminders row: the days largest first, each in the gym's digits, joined with " · ";
// the no-reminders text for an empty list.
QString reminderDaysSummary(QList<qint64> days, const frame::GymContext& ctx, bool english);
// The Notifications row: none for no unread notification, else the plural text in the
// gym's digits.
std::optional<QString> unreadNotificationsSubtitle(qint64 count, const frame::GymContext& ctx, bool english);

}  // namespace korvane::settings
