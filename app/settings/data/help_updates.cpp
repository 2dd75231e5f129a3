/*
 * Works out what the help and update views show, and opens the download link. UpdateBannerState
 * recomputes when the status, the dismissal or the information changes, and sets a timer for the
 * end of a dismissal. dismiss only stores the time; the banner follows when the dismissal notifier
 * signals its change. The banner's time comes from updateClockProvider, and opening goes through
 * openExternalUrlProvider, where the link rule applies.
 */
#include "app/settings/data/help_updates.h"

#include "app/server/session/session_controller.h"
#include "app/settings/core/external_links.h"

#include <QDebug>
#include <QUrl>

namespace korvane::settings {

const frame::Provider<frame::Computed<std::optional<server::LegalInfo>>> legalInfoProvider{
    "legalInfoProvider", [](frame::ProviderContainer& c) {
        frame::SessionNotifier* notifier = &c.read(frame::sessionProvider);
        return std::make_unique<frame::Computed<std::optional<server::LegalInfo>>>(
            [notifier]() -> std::optional<server::LegalInfo> {
                // Another binding of the session (renderings, tests) carries no legal texts.
                auto* controller = dynamic_cast<session::SessionController*>(notifier);
                const session::SessionPtr s = controller ? controller->session() : nullptr;
                if (!s) return std::nullopt;
                return s->legal;
            },
            std::initializer_list<frame::Notifier*>{notifier});
    }};

const frame::Provider<UpdateClock> updateClockProvider{
    "updateClockProvider", [](frame::ProviderContainer&) {
        return std::make_unique<UpdateClock>([] { return QDateTime::currentDateTimeUtc(); });
    }};

UpdateBannerState::UpdateBannerState(frame::UpdateStatusNotifier& status, UpdateDismissedAtNotifier& dismissed,
                                     UpdateInfoNotifier& info, frame::TimerService& timers, UpdateClock clock)
    : m_status(status), m_dismissed(dismissed), m_info(info), m_timers(timers), m_clock(std::move(clock))
{
    // A signal emitted here comes before anyone can connect to this object, so the first value has
    // to be read through visible().
    refresh();
    // The casts to the common base let one list hold three types. With `this` as context, the
    // connections end together with this object.
    for (frame::Notifier* n : {static_cast<frame::Notifier*>(&m_status), static_cast<frame::Notifier*>(&m_dismissed),
                               static_cast<frame::Notifier*>(&m_info)}) {
        QObject::connect(n, &frame::Notifier::changed, this, [this] { refresh(); });
    }
}

void UpdateBannerState::refresh()
{
    // One reading of the clock serves both the visibility test and the time left, so the two
    // cannot disagree.
    const QDateTime now = m_clock();
    const auto& dismissedAt = m_dismissed.state();
    // Without held information the banner stays hidden, even when the status says an update is
    // available.
    const bool visible = m_info.state().has_value() && showUpdateBanner(m_status.state(), dismissedAt, now);
    // The old wake-up is let go on every refresh, since a new dismissal or status may have made
    // its time wrong.
    m_wake.reset();
    if (!visible && m_status.state() == frame::AppUpdateStatus::available && dismissedAt) {
        // Hidden by a dismissal only: look again when it runs out.
        const qint64 left = dismissedAt->toMSecsSinceEpoch() + kBannerQuietMs - now.toMSecsSinceEpoch();
        // The time left exceeds an int only when the stored dismissal lies far ahead of the clock:
        // 30 days ahead leaves 33 days, or 2851200000 ms, over the limit of 2147483647.
        if (left > 0) {
            // Timers take an int: a far-off end is reached in steps.
            const int step = int(std::min<qint64>(left, std::numeric_limits<int>::max()));
            m_wake = m_timers.singleShot(step, [this] { refresh(); });
        }
    }
    // The signal goes out only when the value flips, so a refresh that changes nothing does not
    // disturb listeners.
    if (visible != m_visible) {
        m_visible = visible;
        emit changed();
    }
}

QCoro::Task<> UpdateBannerState::dismiss()
{
    co_await m_dismissed.set(m_clock());
}

const frame::Provider<UpdateBannerState> updateBannerStateProvider{
    "updateBannerStateProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<UpdateBannerState>(c.read(frame::updateStatusProvider),
                                                   c.read(updateDismissedAtProvider), c.read(updateInfoProvider),
                                                   c.read(frame::timerServiceProvider), c.read(updateClockProvider));
    }};

QString downloadAddressOf(const std::optional<UpdateInfo>& info, const QString& installerUrl)
{
    // Information that is held but has an empty address falls back to the installer as well.
    if (info && !info->downloadUrl.isEmpty()) return info->downloadUrl;
    return installerUrl;
}

bool openUpdateDownload(frame::ProviderContainer& c)
{
    const QString address = downloadAddressOf(c.read(updateInfoProvider).state(),
                                              c.read(deploymentSettingsProvider).installerDownloadUrl());
    // Parsed tolerantly, unlike in openExternalAddress: a space in the address is encoded instead
    // of making it invalid.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (address.trimmed().isEmpty() || !url.isValid()) {
        qWarning() << "updates: the download address does not parse";
        return false;
    }
    return c.read(openExternalUrlProvider)(url);
}

QString updateNotesText(const UpdateInfo& info, const QString& language)
{
    // The first entry found wins, even when its text is empty. A language that is already "ar" or
    // "en" is merely looked up twice.
    for (const QString& lang : {language, QStringLiteral("ar"), QStringLiteral("en")}) {
        const auto it = info.notes.constFind(lang);
        if (it != info.notes.constEnd()) return *it;
    }
    return {};
}

}  // namespace korvane::settings
