/*
 * Hands a link to the platform's URL launcher once the link rule accepts it, and turns a refusal,
 * a missing launcher or a std::exception from the launcher into a logged false.
 * openExternalAddress parses its text strictly and passes the result to the function held by
 * openExternalUrlProvider, which ends in launchSafeLink.
 */
#include "app/settings/core/external_links.h"

#include "app/settings/core/update_providers.h"
#include "platform/plugins/api/safe_link.h"
#include "platform/plugins/api/services.h"
#include "platform/plugins/api/url_launcher.h"

#include <QDebug>

namespace korvane::settings {

namespace {

bool launchSafeLink(const QUrl& url, const QUrl& whatsAppChat)
{
    if (!platform::isSafeExternalUrl(url, whatsAppChat)) {
        // The scheme only: the rest of a link may carry personal data.
        qWarning() << "links: refused a link with scheme" << url.scheme();
        return false;
    }
    auto* launcher = platform::service<platform::UrlLauncher>(QString::fromLatin1(platform::kUrlLauncherService));
    if (!launcher) {
        qWarning() << "links: no URL launcher for a link with scheme" << url.scheme();
        return false;
    }
    try {
        return launcher->launch(url);
    } catch (const std::exception&) {
        qWarning() << "links: the launcher failed on a link with scheme" << url.scheme();
        return false;
    }
}

}  // namespace

const frame::Provider<OpenExternalUrl> openExternalUrlProvider{
    "openExternalUrlProvider", [](frame::ProviderContainer& c) {
        // The chat address is copied into the closure, so a later call needs neither the container
        // nor the settings object.
        const QUrl chat = c.read(deploymentSettingsProvider).whatsAppChatUrl;
        return std::make_unique<OpenExternalUrl>([chat](const QUrl& url) { return launchSafeLink(url, chat); });
    }};

bool openExternalAddress(frame::ProviderContainer& c, const QString& address)
{
    // StrictMode refuses text that tolerant parsing would mend, such as a "%" without two hex
    // digits after it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || address.trimmed().isEmpty()) {
        qWarning() << "links: refused an address that does not parse";
        return false;
    }
    return c.read(openExternalUrlProvider)(url);
}

}  // namespace korvane::settings
