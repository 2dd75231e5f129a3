/*
 * Holds the fixed table of settings rows, works out which of them a user sees, and builds the
 * counted texts shown beside some rows. The role filter gives back row numbers instead of rows, so
 * the number is what ties its answer to the table. The counted texts go through one helper that
 * picks a plural form and fills in the number; the reminder summary and the unread text then put
 * the digits into the gym's own style. Nothing here keeps state between calls.
 */
#include "app/settings/data/settings_list.h"

#include "app/frame/plural.h"
#include "app/settings/views/settings_list_texts.h"

#include <algorithm>
#include <array>
#include <functional>

namespace korvane::settings {

namespace {

using K = SettingsRowKind;
using A = RowAudience;
constexpr frame::AppText kUntitled{"", ""};

// The size is written out: one more row needs 32 raised or the code does not compile, while fewer
// entries than the size would leave blank rows at the end. settingsRowsFor keeps this order.
constexpr std::array<SettingsRowSpec, 32> kRows{{
    {1, K::header, A::withSession, kUntitled, "", "", ""},
    {2, K::section, A::ownerOnly, texts::sectionGym, "", "", ""},
    {3, K::page, A::ownerOnly, texts::gymDetails, "point-of-sale", "/settings/gym", "settings-gym"},
    {4, K::dataExport, A::ownerOnly, texts::exportAllData, "download", "", "settings-export-all"},
    {5, K::page, A::ownerOnly, texts::plans, "price-tag", "/settings/plans", "settings-plans"},
    {6, K::page, A::ownerOnly, texts::staff, "people", "/settings/staff", "settings-staff"},
    {7, K::page, A::ownerOnly, texts::reminders, "notifications", "/settings/reminders", "settings-reminders"},
    {8, K::page, A::ownerOnly, texts::membershipCards, "card", "/settings/cards", "settings-cards"},
    {9, K::whatsapp, A::ownerOnly, texts::gymWhatsApp, "whatsapp", "/settings/whatsapp", "settings-whatsapp"},
    {10, K::priceOverride, A::ownerOnly, texts::priceOverride, "price-change", "", "settings-price-override"},
    {11, K::section, A::always, texts::sectionAccount, "", "", ""},
    {12, K::page, A::always, texts::notifications, "notifications", "/settings/notifications",
     "settings-notifications"},
    {13, K::page, A::always, texts::changePassword, "lock", "/settings/password", "settings-password"},
    {14, K::page, A::always, texts::deleteAccount, "person-off", "/settings/delete-account", "settings-delete-account"},
    {15, K::section, A::always, texts::sectionAppearance, "", "", ""},
    {16, K::theme, A::always, texts::appearance, "", "", "settings-theme"},
    {17, K::language, A::always, texts::language, "", "", "settings-language"},
    {18, K::digits, A::notCheckin, texts::digits, "", "", "settings-digits"},
    {19, K::section, A::always, texts::sectionCheckin, "", "", ""},
    {20, K::expiredSound, A::always, texts::expiredSound, "play", "", "settings-checkin-sound"},
    {21, K::section, A::always, texts::sectionHelp, "", "", ""},
    {22, K::page, A::always, texts::userGuide, "help", "/settings/guide", "settings-guide"},
    {23, K::page, A::always, texts::faq, "help", "/settings/faq", "settings-faq"},
    {24, K::page, A::always, texts::contactUs, "phone", "/settings/contact", "settings-contact"},
    {25, K::section, A::always, texts::sectionAbout, "", "", ""},
    {26, K::page, A::always, texts::aboutApp, "info", "/settings/about", "settings-about"},
    {27, K::page, A::always, texts::whatsNew, "system-update", "/settings/whats-new", "settings-whats-new"},
    {28, K::page, A::always, texts::privacyPolicy, "eye-off", "/settings/privacy", "settings-privacy"},
    {29, K::page, A::always, texts::termsOfUse, "receipt", "/settings/terms", "settings-terms"},
    {30, K::page, A::always, texts::licences, "table", "/settings/licenses", "settings-licenses"},
    {31, K::signOut, A::always, texts::signOut, "logout", "", "settings-sign-out"},
    {32, K::note, A::always, texts::signOutNote, "", "", ""},
}};

// An empty role means nobody is signed in. With the table above an owner gets all 32 rows, staff
// 23 (row 1 and rows 11 to 32), check-in 22 (the same without row 18), and a signed-out user 22
// (rows 11 to 32).
bool rowShown(RowAudience audience, std::optional<frame::UserRole> role)
{
    switch (audience) {
    case RowAudience::withSession:
        return role.has_value();
    case RowAudience::ownerOnly:
        // An empty optional equals no role, so a signed-out user fails this test without a check
        // of its own.
        return role == frame::UserRole::owner;
    case RowAudience::notCheckin:
        // An empty optional differs from checkin as well, so the row stays visible when nobody is
        // signed in.
        return role != frame::UserRole::checkin;
    case RowAudience::always:
        return true;
    }
    // Reached only by a value outside the enum; such a row is shown, not hidden.
    return true;
}

// The digits are left as formatPlainCount writes them; turning them into the gym's style is up to
// the caller.
QString countedText(qint64 n, bool english, const frame::PluralForms& forms)
{
    QString text = frame::selectPluralForm(n, english ? QStringLiteral("en") : QStringLiteral("ar"), forms);
    // A form without the {n} mark comes through unchanged, so a wording that spells its number out
    // needs no special case.
    text.replace(QStringLiteral("{n}"), frame::formatPlainCount(n));
    return text;
}

}  // namespace

// The span points at a constant that lives as long as the program, so callers may keep it.
std::span<const SettingsRowSpec> settingsRowTable()
{
    return kRows;
}

// Gives row numbers, not indexes: number 1 sits at index 0 of the table.
QList<int> settingsRowsFor(std::optional<frame::UserRole> role)
{
    QList<int> out;
    for (const SettingsRowSpec& row : kRows) {
        if (rowShown(row.audience, role)) out << row.number;
    }
    return out;
}

QString roleLabel(frame::UserRole role, bool english)
{
    switch (role) {
    case frame::UserRole::owner:
        return texts::roleOwner.pick(english);
    case frame::UserRole::staff:
        return texts::roleStaff.pick(english);
    case frame::UserRole::checkin:
        return texts::roleCheckin.pick(english);
    }
    return {};
}

QString reminderDayText(qint64 n, bool english)
{
    if (english) {
        // English needs two forms, Arabic below five. Designated names must follow the order in
        // which PluralForms declares its fields.
        return countedText(n, true, {.one = texts::dayOne.pick(true), .other = texts::dayOther.pick(true)});
    }
    return countedText(n, false,
                       {.one = texts::dayOne.pick(false),
                        .two = texts::dayTwo.pick(false),
                        .few = texts::dayFew.pick(false),
                        .many = texts::dayMany.pick(false),
                        .other = texts::dayOther.pick(false)});
}

QString reminderDaysSummary(QList<qint64> days, const frame::GymContext& ctx, bool english)
{
    if (days.isEmpty()) return texts::noReminders.pick(english);
    // The list came in by value, so sorting it leaves the caller's order alone. The days 1, 7, 3
    // come out as 7, 3, 1; a day given twice is shown twice.
    std::sort(days.begin(), days.end(), std::greater<>());
    QStringList parts;
    for (const qint64 d : days) parts << ctx.localizeDigits(reminderDayText(d, english));
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> unreadNotificationsSubtitle(qint64 count, const frame::GymContext& ctx, bool english)
{
    // No text at all, not an empty one, so the caller can tell that there is nothing to show.
    if (count == 0) return std::nullopt;
    // The unreadMany text also serves as the general form, in both languages.
    const QString text =
        english ? countedText(count, true, {.one = texts::unreadOne.pick(true), .other = texts::unreadMany.pick(true)})
                : countedText(count, false,
                              {.one = texts::unreadOne.pick(false),
                               .two = texts::unreadTwo.pick(false),
                               .few = texts::unreadFew.pick(false),
                               .many = texts::unreadMany.pick(false),
                               .other = texts::unreadMany.pick(false)});
    return ctx.localizeDigits(text);
}

}  // namespace korvane::settings
