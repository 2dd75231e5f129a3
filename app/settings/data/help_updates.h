#pragma once
// The rules behind the help, legal and update views: the session's legal information,
// whether the update banner shows (rechecked when a dismissal runs out), its close
// action, the download address and its opening, and the release notes of an update.
#include "app/frame/frame_providers.h"
#include "app/server/models.h"
#include "app/settings/core/update_providers.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace korvane::settings {

// The legal information of the signed-in session; none without a session or when the
// server sent none.
extern const frame::Provider<frame::Computed<std::optional<server::LegalInfo>>> legalInfoProvider;

// The device clock as an instant in UTC; tests give one that moves with fake timers.
using UpdateClock = std::function<QDateTime()>;
extern const frame::Provider<UpdateClock> updateClockProvider;

// How long a closed banner stays away.
inline constexpr qint64 kBannerQuietMs = 72LL * 60 * 60 * 1000;

// Whether the update banner shows now. Follows the status and the dismissal, and
// wakes up when a dismissal runs out, so a desk left open for days sees the banner
// come back without a restart.
class UpdateBannerState : public frame::Notifier {
public:
    UpdateBannerState(frame::UpdateStatusNotifier& status, UpdateDismissedAtNotifier& dismissed,
                      UpdateInfoNotifier& info, frame::TimerService& timers, UpdateClock clock);

    bool visible() const { return m_visible; }
    // The close action: the banner folds away now and for the next 72 hours.
    QCoro::Task<> dismiss();

private:
    void refresh();

    frame::UpdateStatusNotifier& m_status;
    UpdateDismissedAtNotifier& m_dismissed;
    UpdateInfoNotifier& m_info;
    frame::TimerService& m_timers;
    UpdateClock m_clock;
    std::unique_ptr<frame::TimerHandle> m_wake;
    bool m_visible = false;
};

extern const frame::Provider<UpdateBannerState> updateBannerStateProvider;

// The address the download action opens: the held information's, else the installer's.
QString downloadAddressOf(const std::optional<UpdateInfo>& info, const QString& installerUrl);

// Opens the download address through the app's link opener; false when it did not open
// (no application for it, a refused or unreadable address).
bool openUpdateDownload(frame::ProviderContainer& c);

// The notes in that language, else the Arabic ones, else the English ones, else "".
QString updateNotesText(const UpdateInfo& info, const QString& language);

}  // namespace korvane::settings
