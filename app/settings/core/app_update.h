#pragma once
// What the app knows about newer versions, kept in the preferences store, and the
// update status it gives for the running version.
#include "app/frame/provider.h"
#include "app/frame/session_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVersionNumber>
#include <functional>
#include <optional>

namespace korvane::settings {

struct UpdateInfo {
    QString latestVersion;
    QString minSupportedVersion;
    QString downloadUrl;
    QMap<QString, QString> notes;

    UpdateInfo copyWith(const QString& latest, const QString& min) const;
    bool operator==(const UpdateInfo&) const = default;
};

using AppUpdateStatus = frame::AppUpdateStatus;

// Text preferences as the preferences store offers them: synchronous reads from
// its cache, asynchronous writes.
struct PreferenceTexts {
    std::function<std::optional<QString>(const QString& key)> read;
    std::function<QCoro::Task<>(QString key, QString value)> write;
};

namespace prefkeys {
inline const QString latest = QStringLiteral("app_update.latest");
inline const QString min = QStringLiteral("app_update.min");
inline const QString url = QStringLiteral("app_update.url");
inline const QString notesAr = QStringLiteral("app_update.notes_ar");
inline const QString notesEn = QStringLiteral("app_update.notes_en");
inline const QString dismissedAt = QStringLiteral("app_update.dismissed_at");
}  // namespace prefkeys

// Three numbers (more pieces are kept but never compared); non-numeric pieces are 0.
QVersionNumber parseAppVersion(const QString& text);
int compareAppVersion(const QString& a, const QString& b);
AppUpdateStatus updateStatusOf(const std::optional<UpdateInfo>& info, const QString& runningVersion);

std::optional<QDateTime> dismissedAtFromText(const std::optional<QString>& text);
bool showUpdateBanner(AppUpdateStatus status, const std::optional<QDateTime>& dismissedAt, const QDateTime& nowUtc);

// The instant the update banner was last closed ("app_update.dismissed_at").
class UpdateDismissedAtNotifier : public frame::StateNotifier<std::optional<QDateTime>> {
public:
    explicit UpdateDismissedAtNotifier(PreferenceTexts prefs);
    // Publishes, then stores the instant as ISO-8601 text in UTC.
    QCoro::Task<> set(QDateTime at);

private:
    PreferenceTexts m_prefs;
};

class UpdateInfoNotifier : public frame::Notifier {
    Q_OBJECT
public:
    // installerUrl: the desktop installer's address on the deployment's web host,
    // used whenever no other address is known.
    UpdateInfoNotifier(PreferenceTexts prefs, QString installerUrl, QObject* parent = nullptr);

    const std::optional<UpdateInfo>& state() const { return m_state; }

    // Publishes at once, then writes the keys one after the other.
    QCoro::Task<> save(UpdateInfo info);
    // The "x-app-latest" / "x-app-min" pair of an answer of the API host.
    QCoro::Task<> applyVersionHeaders(QString latest, QString min);

    UpdateInfo fromAppUpdate(const QString& latest, const QString& min, const std::optional<QString>& downloadUrl,
                             const QMap<QString, QString>& notes) const;

private:
    PreferenceTexts m_prefs;
    QString m_installerUrl;
    std::optional<UpdateInfo> m_state;
};

}  // namespace korvane::settings
