#pragma once
// The app-update state in the provider container: the deployment settings, the
// stored update information, and the status the router's guard reads.
#include "app/frame/frame_providers.h"
#include "app/settings/core/app_update.h"
#include "app/settings/core/deployment.h"

namespace korvane::settings {

extern const frame::Provider<DeploymentSettings> deploymentSettingsProvider;
extern const frame::Provider<UpdateInfoNotifier> updateInfoProvider;
extern const frame::Provider<UpdateDismissedAtNotifier> updateDismissedAtProvider;
// Whether the update banner shows: an update is available and was not closed within
// the last 3 days (checked whenever the status or the dismissal changes).
extern const frame::Provider<frame::Computed<bool>> showUpdateBannerProvider;

// Follows updateInfoProvider and the running version.
class UpdateStatusTracker : public frame::UpdateStatusNotifier {
public:
    UpdateStatusTracker(UpdateInfoNotifier& info, QString runningVersion);

private:
    void refresh();
    UpdateInfoNotifier& m_info;
    QString m_runningVersion;
};

// Binds frame::updateStatusProvider to the tracker above.
std::vector<frame::ProviderOverride> updateBindings();

// The preferences store as the update state reads and writes it.
PreferenceTexts preferenceTextsOf(frame::PreferencesStore& prefs);

}  // namespace korvane::settings
