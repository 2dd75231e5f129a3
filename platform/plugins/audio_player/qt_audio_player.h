/*
 * Implements AudioPlayer on one QSoundEffect member, so a new sound replaces the one playing; the
 * QObject base lets it be published as a service.
 */
#pragma once
#include "platform/plugins/api/audio_player.h"

#include <QObject>
#include <QSoundEffect>

namespace korvane::platform {

class QtAudioPlayer : public QObject, public AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::AudioPlayer)
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    void play(const QUrl& source, double volume) override;
    void stop() override;

private:
    QSoundEffect effect_;
};

}  // namespace korvane::platform
