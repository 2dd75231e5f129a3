// One of the six test plug-ins: its registration function logs that it ran and
// with which registrar. KORVANE_TEST_PLUGIN names the function's plug-in.
#include "platform/plugins/korvane_plugins.h"
#include "tests/windows/test_log.h"

#define KORVANE_CONCAT_(a, b) a##b
#define KORVANE_CONCAT(a, b) KORVANE_CONCAT_(a, b)
#define KORVANE_STRINGIFY_(a) #a
#define KORVANE_STRINGIFY(a) KORVANE_STRINGIFY_(a)

extern "C" void KORVANE_CONCAT(KORVANE_TEST_PLUGIN, RegisterWithRegistrar)(KorvanePluginRegistrarRef registrar)
{
    korvane::wintest::LogLine("plugin %s registrar=%s", KORVANE_STRINGIFY(KORVANE_TEST_PLUGIN),
                              KorvanePluginRegistrarGetName(registrar));
}
