/*
 * Turns a screen's name into the address of the QML file that shows it. One table, built on the
 * first lookup, holds the known names; small helpers put a module's resource folder in front of a
 * file name, and some rows spell the whole address. A name without a row gets the placeholder
 * page, so the caller always receives an address it can try to load.
 */
#include "app/root/route_screens.h"

#include <QHash>

namespace korvane::root {

namespace {
// Joins the Root module's folder and a file name: "ErrorPage.qml" becomes
// qrc:/qt/qml/Korvane/Root/qml/ErrorPage.qml. Nothing here checks that the file exists, so a
// misspelt name shows up only when the view loads it.
QUrl rootQml(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Root/qml/") + QLatin1String(file));
}
// The folder is part of the address, so a screen moved to another module needs its row changed
// too; the compiler will not notice a stale one.
QUrl subscriptionsQml(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Subscriptions/qml/") + QLatin1String(file));
}
// Also serves the expenses and cash book rows: the helper follows the module that holds the file,
// not the heading a row stands under.
QUrl accountsQml(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Accounts/qml/") + QLatin1String(file));
}
// The attribute keeps the build free of an unused-function warning if the last row that calls this
// helper is taken out.
[[maybe_unused]] QUrl cardsQml(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Cards/qml/") + QLatin1String(file));
}
[[maybe_unused]] QUrl settingsQml(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Settings/qml/") + QLatin1String(file));
}
}  // namespace

// Names are matched exactly, including case: "ReceiptScreen" finds its file in the Subscriptions
// module, while "receiptScreen" gets the placeholder.
QUrl screenUrl(const QString& screen)
{
    // Being static and const, the table is filled once and only read afterwards. Each name should
    // appear in one row: with a repeated key, QHash keeps the later value and gives no warning. A
    // new screen needs a row here, or its route shows the placeholder.
    static const QHash<QString, QUrl> built{
        // Stand-ins until the session screens arrive: the animated mark with the
        // start-up wait, and an onboarding that can be passed.
        {QStringLiteral("SplashScreen"), QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Server/qml/SplashScreen.qml"))},
        {QStringLiteral("OnboardingScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Server/qml/OnboardingScreen.qml"))},
        {QStringLiteral("ErrorPage"), rootQml("ErrorPage.qml")},
        {QStringLiteral("LoginScreen"), QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Server/qml/LoginScreen.qml"))},
        {QStringLiteral("ChangePasswordScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Server/qml/ChangePasswordScreen.qml"))},
        {QStringLiteral("CheckinScreen"), QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/CheckinScreen.qml"))},
        {QStringLiteral("MembersListScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/MembersListScreen.qml"))},
        {QStringLiteral("MemberDetailScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/MemberDetailScreen.qml"))},
        {QStringLiteral("MemberFormScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/MemberFormScreen.qml"))},
        {QStringLiteral("SubscriptionFormScreen"), subscriptionsQml("SubscriptionFormScreen.qml")},
        {QStringLiteral("ReceiptScreen"), subscriptionsQml("ReceiptScreen.qml")},
        {QStringLiteral("PlansScreen"), subscriptionsQml("PlansScreen.qml")},
        {QStringLiteral("PriceHistoryScreen"), subscriptionsQml("PriceHistoryScreen.qml")},
        {QStringLiteral("NotificationsScreen"),
         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Sync/qml/NotificationsScreen.qml"))},
        {QStringLiteral("AccountsScreen"), accountsQml("AccountsScreen.qml")},
        {QStringLiteral("ExpiringSoonScreen"), accountsQml("ExpiringSoonScreen.qml")},
        {QStringLiteral("InactiveMembersScreen"), accountsQml("InactiveMembersScreen.qml")},
        {QStringLiteral("FrequentGuestsScreen"), accountsQml("FrequentGuestsScreen.qml")},
        {QStringLiteral("CustomPricesScreen"), accountsQml("CustomPricesScreen.qml")},

        // Expenses and the cash book.
        {QStringLiteral("ExpensesScreen"), accountsQml("ExpensesScreen.qml")},
        {QStringLiteral("CashBookScreen"), accountsQml("CashBookScreen.qml")},

        // Member cards.
        {QStringLiteral("MemberCardScreen"), cardsQml("MemberCardScreen.qml")},

        // Card settings.
        {QStringLiteral("CardSettingsScreen"), cardsQml("CardSettingsScreen.qml")},

        // Settings: list and preferences.
        {QStringLiteral("SettingsScreen"), settingsQml("SettingsScreen.qml")},
        {QStringLiteral("RemindersScreen"), settingsQml("RemindersScreen.qml")},
        {QStringLiteral("NotificationPreferencesScreen"), settingsQml("NotificationPreferencesScreen.qml")},

        // Settings: gym profile and staff.
        {QStringLiteral("GymDetailsScreen"), settingsQml("GymDetailsScreen.qml")},
        {QStringLiteral("StaffScreen"), settingsQml("StaffScreen.qml")},

        // Settings: WhatsApp and account pages.
        {QStringLiteral("WhatsAppSettingsScreen"), settingsQml("WhatsAppSettingsScreen.qml")},
        {QStringLiteral("AboutScreen"), settingsQml("AboutScreen.qml")},
        {QStringLiteral("LicencesScreen"), settingsQml("LicencesScreen.qml")},
        {QStringLiteral("ContactScreen"), settingsQml("ContactScreen.qml")},
        {QStringLiteral("DeleteAccountScreen"), settingsQml("DeleteAccountScreen.qml")},

        // Settings: help, legal and updates.
        {QStringLiteral("FaqScreen"), settingsQml("FaqScreen.qml")},
        {QStringLiteral("GuideScreen"), settingsQml("GuideScreen.qml")},
        {QStringLiteral("WhatsNewScreen"), settingsQml("WhatsNewScreen.qml")},
        {QStringLiteral("TermsScreen"), settingsQml("TermsScreen.qml")},
        {QStringLiteral("UpdateRequiredScreen"), settingsQml("UpdateRequiredScreen.qml")},
        {QStringLiteral("UpdateBanner"), settingsQml("UpdateBanner.qml")},

    };
    // value() returns the fallback without adding the unknown name to the table. The fallback is
    // PlaceholderScreen.qml, not ErrorPage.qml, which is an ordinary row and must be asked for by
    // name. An empty name has no row either and ends at the placeholder too.
    return built.value(screen, rootQml("PlaceholderScreen.qml"));
}

}  // namespace korvane::root
