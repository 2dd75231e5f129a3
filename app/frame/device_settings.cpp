/*
 * Loads the device settings from the preferences store when their notifiers are constructed, and
 * writes them back from coroutine setters. The notifiers hold just a reference to the store, so it
 * has to outlive them and their unfinished writes. A missing value ends in a default, not in an
 * error.
 */
#include "app/frame/device_settings.h"

#include "app/frame/app_localizations.h"
#include "app/frame/preferences_store.h"

namespace korvane::frame {

namespace {

// The stored text has to match exactly: "en-US" or "EN" in the store gives "ar", since only the
// supported side is canonicalised.
QString initialLocale(const PreferencesStore& prefs)
{
    const QString stored = prefs.getString(prefkeys::locale).value_or(QString());
    for (const QString& supported : {QStringLiteral("ar"), QStringLiteral("en")}) {
        if (!stored.isEmpty() && canonicalLanguageCode(supported) == stored) {
            return supported;
        }
    }
    return QStringLiteral("ar");
}

ThemeMode initialThemeMode(const PreferencesStore& prefs)
{
    const QString stored = prefs.getString(prefkeys::themeMode).value_or(QString());
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(m) == stored) {
            return m;
        }
    }
    return ThemeMode::dark;
}

}  // namespace

LocaleNotifier::LocaleNotifier(PreferencesStore& prefs) : StateNotifier(initialLocale(prefs)), prefs_(prefs) {}

// The tag is taken by value so that the coroutine owns its copy across the awaits below.
QCoro::Task<> LocaleNotifier::setLocale(QString localeTag, bool userChoice)
{
    if (!isSupportedLocale(localeTag)) {
        co_return;
    }
    const QString code = canonicalLanguageCode(localeTag);
    setState(code);
    co_await prefs_.setString(prefkeys::locale, code);
    // Passing false does not clear the mark: once a user choice is stored, a later automatic
    // change leaves it true.
    if (userChoice) {
        co_await prefs_.setBool(prefkeys::localeUserChoice, true);
    }
}

bool LocaleNotifier::isUserChoice() const
{
    return prefs_.getBool(prefkeys::localeUserChoice).value_or(false);
}

QString digitSettingText(DigitSetting d)
{
    return d == DigitSetting::eastern ? QStringLiteral("eastern") : QStringLiteral("western");
}

// An absent key is an empty optional, which does not equal "eastern", so it reads as western.
DigitStyleNotifier::DigitStyleNotifier(PreferencesStore& prefs)
    : StateNotifier(prefs.getString(prefkeys::digits) == QLatin1String("eastern") ? DigitSetting::eastern
                                                                                  : DigitSetting::western),
      prefs_(prefs)
{
}

QCoro::Task<> DigitStyleNotifier::setDigitStyle(DigitSetting style)
{
    setState(style);
    const QString text = digitSettingText(style);
    co_await prefs_.setString(prefkeys::digits, text);
}

// The default covers an absent key only; a stored empty name is kept, and timeZoneLocation() reads
// that as UTC.
GymTimeZoneNotifier::GymTimeZoneNotifier(PreferencesStore& prefs)
    : StateNotifier(prefs.getString(prefkeys::timeZone).value_or(QStringLiteral("UTC"))), prefs_(prefs)
{
}

QCoro::Task<> GymTimeZoneNotifier::setTimeZone(QString name)
{
    setState(name);
    co_await prefs_.setString(prefkeys::timeZone, name);
}

QString storedGymCountry(const PreferencesStore& prefs)
{
    return prefs.getString(prefkeys::country).value_or(QStringLiteral("SY"));
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        break;
    }
    // Outside the switch, so a value that matches no enumerator also gets a name.
    return QStringLiteral("dark");
}

ThemeModeNotifier::ThemeModeNotifier(PreferencesStore& prefs) : StateNotifier(initialThemeMode(prefs)), prefs_(prefs) {}

QCoro::Task<> ThemeModeNotifier::set(ThemeMode mode)
{
    setState(mode);
    const QString name = themeModeName(mode);
    co_await prefs_.setString(prefkeys::themeMode, name);
}

}  // namespace korvane::frame
