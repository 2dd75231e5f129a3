#pragma once
// The app's texts in Arabic and English.
//
// Plain texts are Arabic/English pairs, one constant per text, both languages side by
// side (see app/frame/texts.h); a screen shows `l10n.text(texts::retry)`. Texts with a
// count are plural messages: one entry in app_localizations.cpp with the forms of each
// language, and one operation here.
#include "app/frame/plural.h"

#include <QString>

#include <memory>

namespace korvane::frame {

struct AppText {
    const char* ar;  // UTF-8
    const char* en;

    QString pick(bool english) const { return QString::fromUtf8(english ? en : ar); }
};

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // "ar" or "en"; also the locale of every count format used in the texts.
    const QString& localeName() const { return localeName_; }
    bool isEnglish() const { return localeName_ == QLatin1String("en"); }

    // English exactly for the English texts, Arabic otherwise.
    QString text(const AppText& t) const { return t.pick(isEnglish()); }

    // Plural messages; their digits are Western, callers localise them.
    QString pendingOpsCount(qint64 count) const;
    // The same with the count in plain decimal, never the compact "1.5K" form (the sync bar).
    QString pendingOpsPlainCount(qint64 count) const;
    QString minutesAgo(qint64 minutes) const;
    QString hoursAgo(qint64 hours) const;
    QString daysAgo(qint64 days) const;
    QString daysLeftAfterExtending(qint64 days, const QString& endDate) const;
    QString unsentOpsWarning(qint64 count) const;
    QString visitsCount(qint64 count) const;
    QString daysCount(qint64 days) const;
    QString peopleToday(qint64 count) const;
    QString daysLeft(qint64 days) const;
    QString daysBefore(qint64 days) const;

protected:
    explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}

private:
    QString localeName_;
};

class AppLocalizationsAr final : public AppLocalizations {
public:
    AppLocalizationsAr() : AppLocalizations(QStringLiteral("ar")) {}
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
};

// The language code with deprecated ISO 639 codes replaced ("iw" -> "he"); the part
// before "-" or "_" of a tag. Case is kept.
QString canonicalLanguageCode(const QString& localeTag);

bool isSupportedLocale(const QString& localeTag);

// New texts for "ar" or "en" (by canonical language code); any other locale throws
// std::invalid_argument.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& localeTag);

// What the root view asks of the texts: which locales exist and the texts of one.
struct AppLocalizationsDelegate {
    static bool isSupported(const QString& localeTag) { return isSupportedLocale(localeTag); }
    static std::unique_ptr<AppLocalizations> load(const QString& localeTag)
    {
        return lookupAppLocalizations(localeTag);
    }
    static bool shouldReload() { return false; }
};

}  // namespace korvane::frame
