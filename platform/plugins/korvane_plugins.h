#ifndef KORVANE_PLUGINS_H
#define KORVANE_PLUGINS_H
// Registration functions of the native plug-ins, one per plug-in library. Each
// publishes its service through the registrar for the app to look up by name.
#include "platform/engine/korvane_engine.h"

#if defined(_WIN32) && defined(KORVANE_PLUGIN_IMPLEMENTATION)
#define KORVANE_PLUGIN_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#define KORVANE_PLUGIN_EXPORT __declspec(dllimport)
#else
#define KORVANE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Registration names, as the host asks the engine for their registrars.
#define KORVANE_AUDIO_PLAYER_PLUGIN "AudioPlayerPlugin"
#define KORVANE_CONNECTIVITY_PLUGIN "ConnectivityPlugin"
#define KORVANE_FILE_SELECTOR_PLUGIN "FileSelectorPlugin"
#define KORVANE_SECURE_STORE_PLUGIN "SecureStorePlugin"
#define KORVANE_SHARE_PLUGIN "SharePlugin"
#define KORVANE_URL_LAUNCHER_PLUGIN "UrlLauncherPlugin"

KORVANE_PLUGIN_EXPORT void AudioPlayerPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);
KORVANE_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);
KORVANE_PLUGIN_EXPORT void FileSelectorPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);
KORVANE_PLUGIN_EXPORT void SecureStorePluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);
KORVANE_PLUGIN_EXPORT void SharePluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);
KORVANE_PLUGIN_EXPORT void UrlLauncherPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
