/*
 * Plays one sound at a time on a single QSoundEffect. play stops it and sets the volume, then
 * starts it at once if the source is already loaded, or from a status callback if it still has to
 * load.
 */
#include "platform/plugins/audio_player/qt_audio_player.h"

#include <algorithm>

namespace korvane::platform {

QtAudioPlayer::QtAudioPlayer(QObject* parent) : QObject(parent), effect_(this) {}

void QtAudioPlayer::play(const QUrl& source, double volume)
{
    effect_.stop();
    effect_.setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
    if (effect_.source() != source) {
        effect_.setSource(source);
        // A freshly set source plays once it has loaded.
        if (effect_.status() != QSoundEffect::Ready) {
            auto* conn = new QMetaObject::Connection;
            *conn = connect(&effect_, &QSoundEffect::statusChanged, this, [this, conn] {
                if (effect_.status() == QSoundEffect::Ready) {
                    effect_.play();
                }
                // Loading keeps the callback waiting; any other status, an error included, ends
                // the wait and frees the heap-held connection handle.
                if (effect_.status() != QSoundEffect::Loading) {
                    disconnect(*conn);
                    delete conn;
                }
            });
            return;
        }
    }
    effect_.play();
}

void QtAudioPlayer::stop()
{
    effect_.stop();
}

}  // namespace korvane::platform
