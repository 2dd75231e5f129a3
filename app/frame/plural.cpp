/*
 * Picks the wording that fits a count and writes counts as text, using ICU's language data.
 * Selection tries the forms given for exactly 0, 1 and 2, then asks for the CLDR category and
 * falls back where its form is absent. Loaded plural rules are kept per language, whereas the
 * compact formatter is built anew for each call.
 */
#include "app/frame/plural.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <map>
#include <memory>
#include <mutex>

namespace korvane::frame {

namespace {

// Western digits whatever the language: the caller localises digits afterwards.
icu::Locale icuLocaleFor(const QString& language)
{
    return icu::Locale((language + QStringLiteral("@numbers=latn")).toUtf8().constData());
}

// Texts are made on the pool too: the cache and the rules it holds are used under one lock.
std::mutex& rulesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold rulesMutex().
const icu::PluralRules* rulesFor(const QString& language)
{
    static std::map<QString, std::unique_ptr<icu::PluralRules>> cache;
    auto& slot = cache[language];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(icu::PluralRules::forLocale(icu::Locale(language.toUtf8().constData()), status));
        if (U_FAILURE(status)) {
            // A failed load leaves the slot null, so the next call for that language tries again.
            slot.reset();
        }
    }
    return slot.get();
}

}  // namespace

PluralCategory cldrPluralCategory(qint64 count, const QString& language)
{
    icu::UnicodeString keyword;
    {
        const std::lock_guard<std::mutex> lock(rulesMutex());
        const icu::PluralRules* rules = rulesFor(language);
        if (!rules) {
            return count == 1 ? PluralCategory::one : PluralCategory::other;
        }
        keyword = rules->select(double(count));
    }
    if (keyword == u"zero") return PluralCategory::zero;
    if (keyword == u"one") return PluralCategory::one;
    if (keyword == u"two") return PluralCategory::two;
    if (keyword == u"few") return PluralCategory::few;
    if (keyword == u"many") return PluralCategory::many;
    return PluralCategory::other;
}

const QString& selectPluralForm(qint64 count, const QString& language, const PluralForms& forms)
{
    // An explicit form beats the category: English puts 0 in other, so without this test a zero
    // form would not be chosen there. The result refers into forms, which must outlive it.
    if (count == 0 && forms.zero) {
        return *forms.zero;
    }
    if (count == 1 && forms.one) {
        return *forms.one;
    }
    if (count == 2 && forms.two) {
        return *forms.two;
    }
    switch (cldrPluralCategory(count, language)) {
    case PluralCategory::zero:
        return forms.zero ? *forms.zero : forms.other;
    case PluralCategory::one:
        return forms.one ? *forms.one : forms.other;
    case PluralCategory::two:
        // Counts other than 2 can land here, such as 102 in Slovenian, so the two form is tested
        // again.
        if (forms.two) return *forms.two;
        return forms.few ? *forms.few : forms.other;
    case PluralCategory::few:
        return forms.few ? *forms.few : forms.other;
    case PluralCategory::many:
        return forms.many ? *forms.many : forms.other;
    case PluralCategory::other:
        break;
    }
    return forms.other;
}

QString formatCompactCount(qint64 count, const QString& language)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocaleFor(language))
                               .notation(icu::number::Notation::compactShort());
    const icu::UnicodeString text = formatter.formatInt(count, status).toString(status);
    // ICU skips work once status holds a failure, so one check covers both calls.
    if (U_FAILURE(status)) {
        return formatPlainCount(count);
    }
    // The buffer need not be null-terminated, hence the explicit length; QString copies it before
    // text goes away.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatPlainCount(qint64 count)
{
    return QString::number(count);
}

}  // namespace korvane::frame
