#pragma once
#include "platform/plugins/api/audio_player.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

namespace korvane::platform {

// Plays WAVE sounds through the system's own player (PlaySound from memory), the
// volume applied to the samples first: PlaySound has no volume of its own.
class WinAudioPlayer : public QObject, public AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::AudioPlayer)
public:
    using QObject::QObject;
    ~WinAudioPlayer() override;
    void play(const QUrl& source, double volume) override;
    void stop() override;

private:
    QHash<QUrl, QByteArray> sounds_;
    QByteArray playing_;  // read by the system until the sound ends or is stopped
};

}  // namespace korvane::platform
