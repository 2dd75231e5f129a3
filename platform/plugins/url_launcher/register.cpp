/*
 * Registers one QtUrlLauncher under the launcher's service name, without a parent and with the
 * default system opener.
 */
#include "platform/plugins/api/services.h"
#include "platform/plugins/korvane_plugins.h"
#include "platform/plugins/url_launcher/qt_url_launcher.h"

extern "C" void UrlLauncherPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kUrlLauncherService,
                                     new korvane::platform::QtUrlLauncher);
}
