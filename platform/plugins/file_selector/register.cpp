#include "platform/plugins/api/services.h"
#ifdef _WIN32
#include "platform/plugins/file_selector/win_file_selector.h"
#else
#include "platform/plugins/file_selector/qt_file_selector.h"
#endif
#include "platform/plugins/korvane_plugins.h"

extern "C" void FileSelectorPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kFileSelectorService,
#ifdef _WIN32
                                     new korvane::platform::WinFileSelector);
#else
                                     new korvane::platform::QtFileSelector);
#endif
}
