#include "platform/plugins/api/services.h"
#include "platform/plugins/file_selector/qt_file_selector.h"
#include "platform/plugins/korvane_plugins.h"

extern "C" void FileSelectorPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kFileSelectorService,
                                     new korvane::platform::QtFileSelector);
}
