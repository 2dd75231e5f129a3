/*
 * Produces the counted phrases of the user interface in Arabic and English, and maps locale tags
 * to the matching localization object. Each public count method pairs one message, holding the
 * plural forms of both languages, with render, which picks the language, then the plural form, and
 * finally fills in the number. The locale functions at the end reduce a tag to its language code
 * first, so the support check and the lookup agree on which tags are accepted.
 */
#include "app/frame/app_localizations.h"

#include "app/frame/texts.h"

#include <QHash>

#include <stdexcept>

namespace korvane::frame {

namespace {

// How the number itself is written. The choice has no influence on which plural form is selected.
enum class CountFormat { compact, plain };

// One phrase in both languages with its default number format. The form names are the CLDR plural
// categories. English fills in one and other, plus zero where a count of 0 has its own wording;
// Arabic also needs two, few and many.
struct PluralMessage {
    CountFormat format;
    PluralForms ar;
    PluralForms en;
};

QString t(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// "{n}" stands for the formatted count.
const PluralMessage& pendingOps()
{
    static const PluralMessage m{CountFormat::compact,
                                 {.one = t("عملية معلّقة"),
                                  .two = t("عمليتان معلّقتان"),
                                  .few = t("{n} عمليات معلّقة"),
                                  .many = t("{n} عملية معلّقة"),
                                  .other = t("{n} عملية معلّقة")},
                                 {.one = t("1 pending"), .other = t("{n} pending")}};
    return m;
}

const PluralMessage& minutesAgoMessage()
{
    // A zero form replaces the whole phrase, so 0 minutes reads "just now" and shows no number.
    // The hour and day messages below set no zero form and leave the result for 0 to
    // selectPluralForm.
    static const PluralMessage m{CountFormat::compact,
                                 {.zero = t("الآن"),
                                  .one = t("منذ دقيقة"),
                                  .two = t("منذ دقيقتين"),
                                  .few = t("منذ {n} دقائق"),
                                  .many = t("منذ {n} دقيقة"),
                                  .other = t("منذ {n} دقيقة")},
                                 {.zero = t("just now"), .one = t("1 minute ago"), .other = t("{n} minutes ago")}};
    return m;
}

const PluralMessage& hoursAgoMessage()
{
    static const PluralMessage m{CountFormat::compact,
                                 {.one = t("منذ ساعة"),
                                  .two = t("منذ ساعتين"),
                                  .few = t("منذ {n} ساعات"),
                                  .many = t("منذ {n} ساعة"),
                                  .other = t("منذ {n} ساعة")},
                                 {.one = t("1 hour ago"), .other = t("{n} hours ago")}};
    return m;
}

const PluralMessage& daysAgoMessage()
{
    static const PluralMessage m{CountFormat::compact,
                                 {.one = t("منذ يوم"),
                                  .two = t("منذ يومين"),
                                  .few = t("منذ {n} أيام"),
                                  .many = t("منذ {n} يوماً"),
                                  .other = t("منذ {n} يوم")},
                                 {.one = t("1 day ago"), .other = t("{n} days ago")}};
    return m;
}

const PluralMessage& daysLeftAfterExtendingMessage()
{
    // The English texts equal those of daysLeftMessage, but the number is written plain here and
    // the Arabic wording differs, so the two messages cannot be merged without changing output.
    static const PluralMessage m{CountFormat::plain,
                                 {.zero = t("ينتهي اليوم"),
                                  .one = t("متبقٍ يوم واحد"),
                                  .two = t("متبقٍ يومان"),
                                  .few = t("متبقٍ {n} أيام"),
                                  .many = t("متبقٍ {n} يوماً"),
                                  .other = t("متبقٍ {n} يوماً")},
                                 {.zero = t("Ends today"), .one = t("1 day left"), .other = t("{n} days left")}};
    return m;
}

const PluralMessage& unsentOpsWarningMessage()
{
    // Whole sentences are stored for each form because more than the noun changes with the count:
    // English switches between "has" and "have", and the Arabic verbs take a dual form for two.
    static const PluralMessage m{
        CountFormat::compact,
        {.one = t("توجد عملية واحدة لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."),
         .two = t("توجد عمليتان لم تُرفعا إلى الخادم بعد وستُحذفان من هذا الهاتف نهائياً."),
         .few = t("توجد {n} عمليات لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."),
         .many = t("توجد {n} عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."),
         .other = t("توجد {n} عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.")},
        {.one = t("1 operation has not reached the server yet and will be deleted from this phone permanently."),
         .other =
             t("{n} operations have not reached the server yet and will be deleted from this phone permanently.")}};
    return m;
}

const PluralMessage& visitsCountMessage()
{
    static const PluralMessage m{CountFormat::plain,
                                 {.one = t("زيارة واحدة"),
                                  .two = t("زيارتان"),
                                  .few = t("{n} زيارات"),
                                  .many = t("{n} زيارة"),
                                  .other = t("{n} زيارة")},
                                 {.one = t("1 visit"), .other = t("{n} visits")}};
    return m;
}

const PluralMessage& daysCountMessage()
{
    static const PluralMessage m{
        CountFormat::compact,
        {.one = t("يوم واحد"), .two = t("يومان"), .few = t("{n} أيام"), .many = t("{n} يوماً"), .other = t("{n} يوم")},
        {.one = t("1 day"), .other = t("{n} days")}};
    return m;
}

const PluralMessage& peopleTodayMessage()
{
    // The Arabic few, many and other texts are identical, as this phrase has no counted noun to
    // inflect. They are still given separately so that each category has a text.
    static const PluralMessage m{
        CountFormat::compact,
        {.zero = t("لا حضور اليوم"),
         .one = t("حضر واحد اليوم"),
         .two = t("حضر اثنان اليوم"),
         .few = t("حضر {n} اليوم"),
         .many = t("حضر {n} اليوم"),
         .other = t("حضر {n} اليوم")},
        {.zero = t("No one came today"), .one = t("1 person today"), .other = t("{n} people today")}};
    return m;
}

const PluralMessage& daysLeftMessage()
{
    static const PluralMessage m{CountFormat::compact,
                                 {.zero = t("ينتهي اليوم"),
                                  .one = t("يوم واحد متبقٍ"),
                                  .two = t("يومان متبقيان"),
                                  .few = t("{n} أيام متبقية"),
                                  .many = t("{n} يوماً متبقياً"),
                                  .other = t("{n} يوم متبقٍ")},
                                 {.zero = t("Ends today"), .one = t("1 day left"), .other = t("{n} days left")}};
    return m;
}

const PluralMessage& daysBeforeMessage()
{
    static const PluralMessage m{CountFormat::compact,
                                 {.one = t("قبل يوم"),
                                  .two = t("قبل يومين"),
                                  .few = t("قبل {n} أيام"),
                                  .many = t("قبل {n} يوماً"),
                                  .other = t("قبل {n} يوم")},
                                 {.one = t("1 day before"), .other = t("{n} days before")}};
    return m;
}

// The form is selected from the raw count, not from its formatted text, so a shortened number
// cannot shift the category. The replacement works on a local copy and leaves the shared message
// intact; forms without a placeholder pass through unchanged. For visitsCount(5) in English, the
// other form "{n} visits" is chosen and the plain count takes the place of {n}.
QString render(const PluralMessage& m, const AppLocalizations& l10n, qint64 count, CountFormat format)
{
    // Anything that is not English gets the Arabic forms, so a third language would need a change
    // here as well as in PluralMessage.
    const PluralForms& forms = l10n.isEnglish() ? m.en : m.ar;
    const QString n =
        format == CountFormat::compact ? formatCompactCount(count, l10n.localeName()) : formatPlainCount(count);
    QString chosen = selectPluralForm(count, l10n.localeName(), forms);
    return chosen.replace(QStringLiteral("{n}"), n);
}

QString render(const PluralMessage& m, const AppLocalizations& l10n, qint64 count)
{
    return render(m, l10n, count, m.format);
}

}  // namespace

QString AppLocalizations::pendingOpsCount(qint64 count) const
{
    return render(pendingOps(), *this, count);
}
// Shares its texts with pendingOpsCount and overrides only the message's compact format, so a
// wording change reaches both.
QString AppLocalizations::pendingOpsPlainCount(qint64 count) const
{
    return render(pendingOps(), *this, count, CountFormat::plain);
}
QString AppLocalizations::minutesAgo(qint64 minutes) const
{
    return render(minutesAgoMessage(), *this, minutes);
}
QString AppLocalizations::hoursAgo(qint64 hours) const
{
    return render(hoursAgoMessage(), *this, hours);
}
QString AppLocalizations::daysAgo(qint64 days) const
{
    return render(daysAgoMessage(), *this, days);
}
QString AppLocalizations::unsentOpsWarning(qint64 count) const
{
    return render(unsentOpsWarningMessage(), *this, count);
}
QString AppLocalizations::visitsCount(qint64 count) const
{
    return render(visitsCountMessage(), *this, count);
}
QString AppLocalizations::daysCount(qint64 days) const
{
    return render(daysCountMessage(), *this, days);
}
QString AppLocalizations::peopleToday(qint64 count) const
{
    return render(peopleTodayMessage(), *this, count);
}
QString AppLocalizations::daysLeft(qint64 days) const
{
    return render(daysLeftMessage(), *this, days);
}
QString AppLocalizations::daysBefore(qint64 days) const
{
    return render(daysBeforeMessage(), *this, days);
}

// The end date is appended as given, so the caller must pass it already formatted for display. No
// space is added around it; any separator has to be part of the prefix text.
QString AppLocalizations::daysLeftAfterExtending(qint64 days, const QString& endDate) const
{
    return render(daysLeftAfterExtendingMessage(), *this, days) + text(texts::endsAfterExtendingPrefix) + endDate;
}

// Reduces a tag to its language subtag and replaces a deprecated code by its current one: "ar_EG"
// gives "ar" and "in-ID" gives "id". Comparison is case-sensitive, and a code without a
// replacement is returned as it is, including an empty one.
QString canonicalLanguageCode(const QString& localeTag)
{
    // Deprecated ISO 639 codes of the IANA subtag registry and their preferred values.
    static const QHash<QString, QString> replaced{
        {QStringLiteral("iw"), QStringLiteral("he")},   {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("sh"), QStringLiteral("sr")},
        {QStringLiteral("tl"), QStringLiteral("fil")},  {QStringLiteral("no"), QStringLiteral("nb")},
        {QStringLiteral("aju"), QStringLiteral("jrb")}, {QStringLiteral("gbo"), QStringLiteral("grb")},
        {QStringLiteral("zir"), QStringLiteral("scv")}, {QStringLiteral("prs"), QStringLiteral("fa")},
    };
    // Starts at the full length, so a tag without a separator is kept whole. The loop then takes
    // the earlier of the two separators: in "zh-Hant_TW" the hyphen at 2 wins over the underscore
    // at 7.
    qsizetype cut = localeTag.size();
    for (const QChar sep : {QLatin1Char('-'), QLatin1Char('_')}) {
        const qsizetype i = localeTag.indexOf(sep);
        if (i >= 0 && i < cut) {
            cut = i;
        }
    }
    const QString code = localeTag.left(cut);
    return replaced.value(code, code);
}

// Must accept the same codes as lookupAppLocalizations, which throws for the others. Region and
// script are ignored, so "en-GB" is supported through "en".
bool isSupportedLocale(const QString& localeTag)
{
    const QString code = canonicalLanguageCode(localeTag);
    return code == QLatin1String("ar") || code == QLatin1String("en");
}

// The caller owns the returned object. Callers that cannot handle std::invalid_argument should ask
// isSupportedLocale first.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& localeTag)
{
    const QString code = canonicalLanguageCode(localeTag);
    if (code == QLatin1String("ar")) {
        return std::make_unique<AppLocalizationsAr>();
    }
    if (code == QLatin1String("en")) {
        return std::make_unique<AppLocalizationsEn>();
    }
    // The message quotes the tag as it was passed in, not the reduced code, so the original input
    // can be recognized.
    throw std::invalid_argument(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". Please report this "
                       "to the makers of the text-generation tool, together with the configuration that was "
                       "used.")
            .arg(localeTag)
            .toStdString());
}

}  // namespace korvane::frame
