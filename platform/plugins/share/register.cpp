#include "platform/plugins/api/services.h"
#include "platform/plugins/korvane_plugins.h"
#include "platform/plugins/share/share_stand_in.h"

extern "C" void SharePluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kShareService, new korvane::platform::ShareStandIn);
}
