#include "platform/plugins/api/services.h"
#ifdef _WIN32
#include "platform/plugins/audio_player/win_audio_player.h"
#else
#include "platform/plugins/audio_player/qt_audio_player.h"
#endif
#include "platform/plugins/korvane_plugins.h"

extern "C" void AudioPlayerPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kAudioPlayerService,
#ifdef _WIN32
                                     new korvane::platform::WinAudioPlayer);
#else
                                     new korvane::platform::QtAudioPlayer);
#endif
}
