/*
 * Creates the Qt connectivity service and hands it to the registrar under the name the app looks
 * up.
 */
#include "platform/plugins/api/services.h"
#include "platform/plugins/connectivity/qt_connectivity.h"
#include "platform/plugins/korvane_plugins.h"

extern "C" void ConnectivityPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kConnectivityService,
                                     new korvane::platform::QtConnectivity);
}
