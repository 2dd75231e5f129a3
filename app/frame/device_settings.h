#pragma once
// Device-level settings kept in the preferences store: app language, digit style,
// gym time zone, gym country and theme mode. Each setter changes the state first, so
// views follow at once, then writes the store.
#include "app/frame/provider.h"

#include <QString>

namespace korvane::frame {

class PreferencesStore;

namespace prefkeys {
inline const QString locale = QStringLiteral("settings.locale");
inline const QString localeUserChoice = QStringLiteral("settings.locale_user_choice");
inline const QString themeMode = QStringLiteral("settings.theme_mode");
inline const QString digits = QStringLiteral("gym.settings.digits");
inline const QString timeZone = QStringLiteral("gym.timezone");
inline const QString country = QStringLiteral("gym.country");
inline const QString onboardingSeen = QStringLiteral("onboarding.seen");
}  // namespace prefkeys

// The app language: "ar" (the default) or "en".
class LocaleNotifier : public StateNotifier<QString> {
public:
    explicit LocaleNotifier(PreferencesStore& prefs);

    // Ignored for a language other than Arabic or English; the region is dropped.
    QCoro::Task<> setLocale(QString localeTag, bool userChoice = true);
    bool isUserChoice() const;

private:
    PreferencesStore& prefs_;
};

enum class DigitSetting { western, eastern };
QString digitSettingText(DigitSetting d);

class DigitStyleNotifier : public StateNotifier<DigitSetting> {
public:
    explicit DigitStyleNotifier(PreferencesStore& prefs);
    QCoro::Task<> setDigitStyle(DigitSetting style);

private:
    PreferencesStore& prefs_;
};

// The gym's tz database name; not checked here (formatting falls back to UTC).
class GymTimeZoneNotifier : public StateNotifier<QString> {
public:
    explicit GymTimeZoneNotifier(PreferencesStore& prefs);
    QCoro::Task<> setTimeZone(QString name);

private:
    PreferencesStore& prefs_;
};

// "gym.country" as stored at the last sign-in, "SY" when absent; read once per run.
QString storedGymCountry(const PreferencesStore& prefs);

enum class ThemeMode { system, light, dark };
QString themeModeName(ThemeMode mode);

class ThemeModeNotifier : public StateNotifier<ThemeMode> {
public:
    // Exactly "system", "light" or "dark"; anything else (or nothing) reads as dark.
    explicit ThemeModeNotifier(PreferencesStore& prefs);
    QCoro::Task<> set(ThemeMode mode);

private:
    PreferencesStore& prefs_;
};

}  // namespace korvane::frame
