#include "platform/plugins/api/services.h"
#include "platform/plugins/audio_player/qt_audio_player.h"
#include "platform/plugins/korvane_plugins.h"

extern "C" void AudioPlayerPluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kAudioPlayerService,
                                     new korvane::platform::QtAudioPlayer);
}
