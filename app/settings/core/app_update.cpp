/*
 * Decides whether the running version must or may be updated, and keeps the facts for that
 * decision in the preferences. Version texts become three comparable numbers, from which
 * updateStatusOf derives the status; showUpdateBanner then weighs it against the last dismissal.
 * The two notifiers load their state from the preferences when constructed. On a change they
 * publish the new state first and write it afterwards, so listeners do not wait for the store.
 */
#include "app/settings/core/app_update.h"

#include <QRegularExpression>
#include <QStringList>

namespace korvane::settings {

UpdateInfo UpdateInfo::copyWith(const QString& latest, const QString& min) const
{
    UpdateInfo copy = *this;
    copy.latestVersion = latest;
    copy.minSupportedVersion = min;
    return copy;
}

QVersionNumber parseAppVersion(const QString& text)
{
    // QVersionNumber::fromString stops at the first piece that is not a number; a
    // version text keeps its later numbers ("1.a.3" is 1.0.3), so the pieces are read
    // one by one and only the build or pre-release suffix is cut.
    QString core = text.trimmed();
    // "1.4.2-beta+7" is cut to "1.4.2".
    const qsizetype cut = core.indexOf(QRegularExpression(QStringLiteral("[+-]")));
    if (cut >= 0) core.truncate(cut);
    QList<int> numbers;
    for (const QString& piece : core.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok, 10);
        // Empty, non-numeric or overflowing pieces count as 0, so an empty text reads as 0.0.0.
        numbers << (ok ? n : 0);
    }
    while (numbers.size() < 3) numbers << 0;
    return QVersionNumber(std::move(numbers));
}

int compareAppVersion(const QString& a, const QString& b)
{
    const auto compared = [](const QString& text) {
        const QVersionNumber v = parseAppVersion(text);
        return QVersionNumber(v.segmentAt(0), v.segmentAt(1), v.segmentAt(2));
    };
    return QVersionNumber::compare(compared(a), compared(b));
}

// The minimum is checked first, since a version below it is usually below the latest too. With
// minimum 1.3.0 and latest 1.5.0, 1.2.0 is required, 1.4.0 available and 1.5.0 none.
AppUpdateStatus updateStatusOf(const std::optional<UpdateInfo>& info, const QString& runningVersion)
{
    if (!info) return AppUpdateStatus::none;
    if (compareAppVersion(runningVersion, info->minSupportedVersion) < 0) return AppUpdateStatus::required;
    if (compareAppVersion(runningVersion, info->latestVersion) < 0) return AppUpdateStatus::available;
    return AppUpdateStatus::none;
}

std::optional<QDateTime> dismissedAtFromText(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    const QDateTime dt = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // Unreadable text counts as never dismissed, so the banner may show.
    if (!dt.isValid()) return std::nullopt;
    return dt.toUTC();
}

// Only an optional update has a banner. Closed at 10:00 on a Monday, it returns at 10:00 on
// Thursday, with the 72nd hour included.
bool showUpdateBanner(AppUpdateStatus status, const std::optional<QDateTime>& dismissedAt, const QDateTime& nowUtc)
{
    if (status != AppUpdateStatus::available) return false;
    if (!dismissedAt) return true;
    constexpr qint64 kThreeDaysMs = 72LL * 60 * 60 * 1000;
    return nowUtc.toMSecsSinceEpoch() - dismissedAt->toMSecsSinceEpoch() >= kThreeDaysMs;
}

// The base is initialized before m_prefs, so `prefs` is read before it is moved from.
UpdateDismissedAtNotifier::UpdateDismissedAtNotifier(PreferenceTexts prefs)
    : StateNotifier(dismissedAtFromText(prefs.read(prefkeys::dismissedAt))), m_prefs(std::move(prefs))
{
}

QCoro::Task<> UpdateDismissedAtNotifier::set(QDateTime at)
{
    const QDateTime utc = at.toUTC();
    setState(utc);
    co_await m_prefs.write(prefkeys::dismissedAt, utc.toString(Qt::ISODateWithMs));
}

UpdateInfoNotifier::UpdateInfoNotifier(PreferenceTexts prefs, QString installerUrl, QObject* parent)
    : Notifier(parent), m_prefs(std::move(prefs)), m_installerUrl(std::move(installerUrl))
{
    const auto latest = m_prefs.read(prefkeys::latest);
    const auto min = m_prefs.read(prefkeys::min);
    // Both versions are needed for a status; with either missing the state stays empty and
    // updateStatusOf gives none.
    if (latest && min) {
        UpdateInfo info{*latest, *min, m_prefs.read(prefkeys::url).value_or(m_installerUrl), {}};
        if (const auto ar = m_prefs.read(prefkeys::notesAr)) info.notes.insert(QStringLiteral("ar"), *ar);
        if (const auto en = m_prefs.read(prefkeys::notesEn)) info.notes.insert(QStringLiteral("en"), *en);
        m_state = info;
    }
}

// `info` is taken by value because it is read after the suspensions; a reference to the caller's
// temporary could dangle.
QCoro::Task<> UpdateInfoNotifier::save(UpdateInfo info)
{
    m_state = info;
    Q_EMIT changed();
    co_await m_prefs.write(prefkeys::latest, info.latestVersion);
    co_await m_prefs.write(prefkeys::min, info.minSupportedVersion);
    co_await m_prefs.write(prefkeys::url, info.downloadUrl);
    if (info.notes.contains(QStringLiteral("ar")))
        co_await m_prefs.write(prefkeys::notesAr, info.notes.value(QStringLiteral("ar")));
    if (info.notes.contains(QStringLiteral("en")))
        co_await m_prefs.write(prefkeys::notesEn, info.notes.value(QStringLiteral("en")));
}

QCoro::Task<> UpdateInfoNotifier::applyVersionHeaders(QString latest, QString min)
{
    // An unchanged pair ends here, so repeated answers neither publish nor write again.
    if (m_state && m_state->latestVersion == latest && m_state->minSupportedVersion == min) co_return;
    // Without an earlier value the installer address stands in until "/me" brings one.
    const UpdateInfo base =
        m_state.value_or(UpdateInfo{QStringLiteral("0.0.0"), QStringLiteral("0.0.0"), m_installerUrl, {}});
    // Only the versions change; the address and notes already known are kept.
    co_await save(base.copyWith(latest, min));
}

UpdateInfo UpdateInfoNotifier::fromAppUpdate(const QString& latest, const QString& min,
                                             const std::optional<QString>& downloadUrl,
                                             const QMap<QString, QString>& notes) const
{
    return UpdateInfo{latest, min, downloadUrl.value_or(m_installerUrl), notes};
}

}  // namespace korvane::settings
