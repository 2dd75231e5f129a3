/*
 * Registers the share service under one name, with the implementation chosen at compile time: a
 * save dialog and Explorer on Windows, opening the file's folder elsewhere.
 */
#include "platform/plugins/api/services.h"
#include "platform/plugins/korvane_plugins.h"
#ifdef _WIN32
#include "platform/plugins/share/win_share.h"
#else
#include "platform/plugins/share/share_stand_in.h"
#endif

extern "C" void SharePluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
#ifdef _WIN32
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kShareService, new korvane::platform::WinShare);
#else
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kShareService, new korvane::platform::ShareStandIn);
#endif
}
