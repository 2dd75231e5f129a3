/*
 * Wires the update state into the provider container. The stored information and the dismissal
 * time are built over the shared preferences, UpdateStatusTracker derives a status from the
 * information and the running version, and the banner value combines that status with the
 * dismissal. Passing updateBindings to a container as overrides makes frame::updateStatusProvider
 * give the tracker.
 */
#include "app/settings/core/update_providers.h"

namespace korvane::settings {

PreferenceTexts preferenceTextsOf(frame::PreferencesStore& prefs)
{
    // Both callbacks keep this bare pointer, so the store has to outlive the PreferenceTexts made
    // from it. The write takes its texts by value, because a coroutine's parameters then live in
    // its own frame across the wait.
    frame::PreferencesStore* p = &prefs;
    return PreferenceTexts{[p](const QString& key) { return p->getString(key); },
                           [p](QString key, QString value) -> QCoro::Task<> { co_await p->setString(key, value); }};
}

const frame::Provider<DeploymentSettings> deploymentSettingsProvider{
    "deploymentSettingsProvider",
    [](frame::ProviderContainer&) { return std::make_unique<DeploymentSettings>(DeploymentSettings::load()); }};

const frame::Provider<UpdateInfoNotifier> updateInfoProvider{
    "updateInfoProvider", [](frame::ProviderContainer& c) {
        const QString installer = c.read(deploymentSettingsProvider).installerDownloadUrl();
        return std::make_unique<UpdateInfoNotifier>(preferenceTextsOf(c.read(frame::sharedPreferencesProvider)),
                                                    installer);
    }};

const frame::Provider<UpdateDismissedAtNotifier> updateDismissedAtProvider{
    "updateDismissedAtProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<UpdateDismissedAtNotifier>(preferenceTextsOf(c.read(frame::sharedPreferencesProvider)));
    }};

const frame::Provider<frame::Computed<bool>> showUpdateBannerProvider{
    "showUpdateBannerProvider", [](frame::ProviderContainer& c) {
        // The closure below holds both notifiers by reference, so they must live as long as the
        // computed value.
        auto& status = c.read(frame::updateStatusProvider);
        auto& dismissed = c.read(updateDismissedAtProvider);
        return std::make_unique<frame::Computed<bool>>(
            [&status, &dismissed] {
                // The time is read inside the lambda, so each evaluation judges the dismissal's
                // age afresh.
                return showUpdateBanner(status.state(), dismissed.state(), QDateTime::currentDateTimeUtc());
            },
            std::initializer_list<frame::Notifier*>{&status, &dismissed});
    }};

UpdateStatusTracker::UpdateStatusTracker(UpdateInfoNotifier& info, QString runningVersion)
    : m_info(info), m_runningVersion(std::move(runningVersion))
{
    // Sets the first status here, because the signal reports later changes only.
    refresh();
    QObject::connect(&m_info, &UpdateInfoNotifier::changed, this, [this] { refresh(); });
}

void UpdateStatusTracker::refresh()
{
    setState(updateStatusOf(m_info.state(), m_runningVersion));
}

std::vector<frame::ProviderOverride> updateBindings()
{
    return {frame::overrideWith(frame::updateStatusProvider, [](frame::ProviderContainer& c) {
        return std::make_unique<UpdateStatusTracker>(c.read(updateInfoProvider),
                                                     c.read(frame::platformInfoProvider).appVersion);
    })};
}

}  // namespace korvane::settings
