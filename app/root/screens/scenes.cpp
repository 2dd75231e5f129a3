#include "app/root/screens/scenes.h"

#include <tuple>

#include "app/frame/routes.h"

namespace korvane::root::screens {

using frame::UserRole;

namespace {

QString sampleLocation(const QString& pattern)
{
    QString loc = pattern;
    loc.replace(QStringLiteral("/settings/plans/:id"), QStringLiteral("/settings/plans/12"));
    loc.replace(QStringLiteral(":paymentId"), QStringLiteral("42"));
    loc.replace(QStringLiteral(":id"), QStringLiteral("17"));
    return loc;
}

QString fileStem(const QString& location)
{
    QString s = location.mid(1);
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    return s.isEmpty() ? QStringLiteral("root") : s;
}

Profile profileFor(const QString& pattern)
{
    Profile p;
    if (pattern == QLatin1String("/splash")) {
        p.bootstrapDone = false;
    } else if (pattern == QLatin1String("/onboarding")) {
        p.onboardingSeen = false;
        p.role.reset();
    } else if (pattern == QLatin1String("/login") || pattern.startsWith(QLatin1String("/legal/"))) {
        p.role.reset();
    } else if (pattern == QLatin1String("/change-password")) {
        p.mustChangePassword = true;
    } else if (pattern == QLatin1String("/update-required")) {
        p.updateRequired = true;
    }
    return p;
}

// The screens the front desk works with all day: shown in both themes and at the
// desk's window sizes, not only wide and dark.
bool isDeskLocation(const QString& location)
{
    static const QStringList desk{QStringLiteral("/checkin"), QStringLiteral("/members"), QStringLiteral("/members/17"),
                                  QStringLiteral("/members/17/edit"), QStringLiteral("/members/new")};
    return desk.contains(location);
}

}  // namespace

QString Shot::stem() const
{
    return QStringLiteral("%1_%2_%3_%4")
        .arg(scene.name, arabic ? QStringLiteral("ar") : QStringLiteral("en"),
             theme == SceneTheme::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width());
}

QList<Scene> screenScenes()
{
    const QList<QSize> deskSizes{wideSize, deskLandscapeSize, narrowSize};
    const QList<SceneTheme> bothThemes{SceneTheme::dark, SceneTheme::light};
    QList<Scene> scenes;
    for (const frame::RouteEntry& route : frame::routeTable()) {
        const QString location = sampleLocation(route.location);
        const bool desk = isDeskLocation(location);
        scenes.append({fileStem(location), location, profileFor(route.location),
                       desk ? deskSizes : QList<QSize>{wideSize},
                       desk ? bothThemes : QList<SceneTheme>{SceneTheme::dark}});
    }
    // The shell of each role, wide (side menu) and narrow (bottom bar).
    const std::pair<UserRole, const char*> roles[] = {
        {UserRole::owner, "owner"}, {UserRole::staff, "staff"}, {UserRole::checkin, "checkin"}};
    for (const auto& [role, name] : roles) {
        Profile p;
        p.role = role;
        const QString location = role == UserRole::checkin ? QStringLiteral("/settings") : QStringLiteral("/members");
        scenes.append({QStringLiteral("shell-%1").arg(QLatin1String(name)),
                       location,
                       p,
                       {wideSize, narrowSize},
                       {SceneTheme::light}});
    }
    // The sign-out sheet with no, one, two and eleven unsent operations.
    for (const int count : {0, 1, 2, 11}) {
        Profile p;
        p.signOutCount = count;
        scenes.append(
            {QStringLiteral("sign-out-%1").arg(count), QStringLiteral("/settings"), p, {wideSize}, {SceneTheme::dark}});
    }
    // The check-in desk at work, as staff: results of scans (allowed, allowed without a
    // phone number, expired), today's visits and the drop-in sheet; then the check-in
    // role's kiosk, bare and with a refused scan (no renew or member-page buttons).
    struct DeskScene {
        const char* name;
        UserRole role;
        const char* typed;
        const char* clicked;
    };
    const DeskScene desk[] = {{"checkin-allowed", UserRole::staff, "101", ""},
                              {"checkin-add-phone", UserRole::staff, "117", ""},
                              {"checkin-expired", UserRole::staff, "102", ""},
                              {"checkin-today-sheet", UserRole::staff, "", "today-button"},
                              {"checkin-dropin-sheet", UserRole::staff, "", "checkin-dropin"},
                              {"shell-checkin-kiosk", UserRole::checkin, "", ""},
                              {"checkin-kiosk-expired", UserRole::checkin, "102", ""}};
    for (const DeskScene& d : desk) {
        Profile p;
        p.role = d.role;
        p.typed = QString::fromLatin1(d.typed);
        p.clicked = QString::fromLatin1(d.clicked);
        scenes.append({QString::fromLatin1(d.name), QStringLiteral("/checkin"), p, deskSizes, bothThemes});
    }
    // The add-phone form in a narrow window, scrolled to its end: "Later" in reach.
    Profile addPhoneEnd;
    addPhoneEnd.role = UserRole::staff;
    addPhoneEnd.typed = QStringLiteral("117");
    addPhoneEnd.atEnd = true;
    scenes.append({QStringLiteral("checkin-add-phone-end"), QStringLiteral("/checkin"), addPhoneEnd, {narrowSize},
                   {SceneTheme::dark}});
    // The member screens' sheets: the delete confirmation (owner) and the birth-date picker.
    const std::pair<const char*, const char*> memberSheets[] = {{"member-delete-sheet", "member-delete"},
                                                                {"member-birth-date-sheet", "member-birth-date-pick"}};
    for (const auto& [name, clicked] : memberSheets) {
        Profile p;
        p.clicked = QString::fromLatin1(clicked);
        const QString location = QLatin1String(name) == QLatin1String("member-delete-sheet")
                                     ? QStringLiteral("/members/17")
                                     : QStringLiteral("/members/17/edit");
        scenes.append({QString::fromLatin1(name), location, p, {wideSize, deskLandscapeSize}, {SceneTheme::dark}});
    }
    // The subscriptions screens' sheets and the other receipts, as the owner: {name,
    // location, object name clicked once the screen shows ("" for none)}.
    const std::tuple<const char*, const char*, const char*> subscriptionScenes[] = {
        // The sale form's confirmation.
        {"subscription-confirm-sheet", "/members/17/subscribe", "subscription-continue"},

        // Receipts.
        {"receipt-reversal", "/receipts/43", ""},
        {"receipt-dropin", "/receipts/44", ""},
        {"receipt-reverse-prompt", "/receipts/42", "receipt-reverse"},

        // The member's history: the editor sheet.
        {"member-subscription-editor", "/members/17", "subscription-edit-sample-s1"},

        // Plans: the editor sheets.
        {"plan-editor-edit", "/settings/plans", "plan-tile-12"},
        {"plan-editor-new", "/settings/plans", "plans-add"},

        // Notifications.
        {"notifications-bell-badge", "/checkin", ""},
        {"notifications-all-read", "/settings/notifications", "notifications-read-all"},

        // Accounts and reports.
        {"accounts-revenue-table", "/accounts", "revenue-toggle"},

        // Member cards.
        {"member-card-story", "/cards/sample-card", ""},
        {"member-card-square", "/cards/sample-card", "member-card-format-square"},
        {"member-card-qr-sheet", "/cards/sample-card", "member-card-show-qr"},
        {"member-card-tile", "/members/sample-card", ""},
        {"member-card-no-phone", "/cards/17", ""},

        // Card settings.
        {"card-settings-offline-switch", "/settings/cards", "card-settings-show-phone"},

        // Expenses and the cash book.
        {"expense-form-new", "/accounts/expenses", "expenses-add"},
        {"expense-form-edit", "/accounts/expenses", "expense-sample-e1|expense-edit"},
        {"expense-actions-sheet", "/accounts/expenses", "expense-sample-e1"},
        {"expense-delete-sheet", "/accounts/expenses", "expense-sample-e1|expense-delete"},

        // Settings: list and preferences.
        {"settings-reminders-day-added", "/settings/reminders", "reminder-day-5"},
        {"settings-list-end", "/settings", ""},

        // Settings: gym profile and staff.
        {"gym-profile-offline-save", "/settings/gym", "gym-save"},
        {"gym-timezone-picker", "/settings/gym", "timezone-button"},
        {"staff-list", "/settings/staff", ""},
        {"staff-add-sheet", "/settings/staff", "staff-add"},
        {"staff-reset-sheet", "/settings/staff", "staff-tile-31"},

        // Settings: WhatsApp and account pages.
        {"settings-whatsapp-unlink-prompt", "/settings/whatsapp", "whatsapp-action"},
        {"settings-delete-account-offline", "/settings/delete-account", "delete-account-send"},

        // Settings: help, legal and updates.
        {"faq-open", "/settings/faq", "faq-question-1"},

    };
    for (const auto& [name, location, clicked] : subscriptionScenes) {
        Profile p;
        p.clicked = QString::fromLatin1(clicked);
        // The table the toggle opens, from its card's top; the settings list's last rows.
        if (QLatin1String(name) == QLatin1String("accounts-revenue-table")) p.shown = QStringLiteral("revenue-chart");
        if (QLatin1String(name) == QLatin1String("settings-list-end")) p.atEnd = true;
        scenes.append({QString::fromLatin1(name),
                       QString::fromLatin1(location),
                       p,
                       {wideSize, deskLandscapeSize},
                       {SceneTheme::dark}});
    }
    // Snack bars over the buttons and sheets they report on: {name, location, clicked, typed,
    // Arabic text, English text}.
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> snackScenes[] = {
        {"snack-checkin-result", "/checkin", "", "117", "حُفظ الرقم؛ أرسل البطاقة من صفحة العضو.",
         "Number saved; send the card from the member's page."},
        {"snack-members", "/members", "", "", "حُذف العضو.", "Member deleted."},
        {"snack-expenses", "/accounts/expenses", "", "", "حُذف المصروف.", "Expense deleted."},
        {"snack-expense-form", "/accounts/expenses", "expenses-add", "", "تحقق من الحقول المعلَّمة",
         "Check the highlighted fields"},
    };
    for (const auto& [name, location, clicked, typed, arabicText, englishText] : snackScenes) {
        Profile p;
        p.clicked = QString::fromLatin1(clicked);
        p.typed = QString::fromLatin1(typed);
        p.snackAr = QString::fromUtf8(arabicText);
        p.snackEn = QString::fromUtf8(englishText);
        scenes.append({QString::fromLatin1(name),
                       QString::fromLatin1(location),
                       p,
                       {wideSize, deskLandscapeSize, narrowSize},
                       {SceneTheme::dark}});
    }
    // The owner's money pages at the desk's window, the figures also in Arabic-Indic digits.
    for (const char* location : {"/accounts", "/accounts/cash-book", "/accounts/expiring"}) {
        for (const bool eastern : {false, true}) {
            Profile p;
            p.easternDigits = eastern;
            scenes.append({fileStem(QString::fromLatin1(location))
                               + (eastern ? QStringLiteral("-eastern") : QStringLiteral("-desk")),
                           QString::fromLatin1(location),
                           p,
                           {deskLandscapeSize},
                           {SceneTheme::light}});
        }
    }
    // The whole cash count, below the day's rows, in both digit styles.
    for (const bool eastern : {false, true}) {
        Profile p;
        p.easternDigits = eastern;
        scenes.append({eastern ? QStringLiteral("cash-count-eastern") : QStringLiteral("cash-count"),
                       QStringLiteral("/accounts/cash-book"),
                       p,
                       {QSize(1024, 1300)},
                       {SceneTheme::light}});
    }
    // The update banner over the members list (settings: help, legal and updates).
    Profile updateOffered;
    updateOffered.updateAvailable = true;
    scenes.append({QStringLiteral("update-banner"),
                   QStringLiteral("/members"),
                   updateOffered,
                   {wideSize, narrowSize},
                   {SceneTheme::dark}});
    // The message when the database cannot be used.
    Profile failing;
    failing.bootstrapDone = false;
    failing.databaseFails = true;
    scenes.append(
        {QStringLiteral("startup-failure"), QStringLiteral("/splash"), failing, {wideSize}, {SceneTheme::dark}});
    return scenes;
}

QList<Shot> screenShots()
{
    QList<Shot> shots;
    for (const Scene& scene : screenScenes()) {
        for (const SceneTheme theme : scene.themes) {
            for (const QSize size : scene.sizes) {
                for (const bool arabic : {true, false}) {
                    shots.append({scene, arabic, theme, size, std::nullopt});
                }
            }
        }
    }
    return shots;
}

}  // namespace korvane::root::screens
