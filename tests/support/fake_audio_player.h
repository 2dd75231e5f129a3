#pragma once
// An audio player that notes what it was asked to play, for publishing as the
// audio-player plug-in's service.
#include "platform/plugins/api/audio_player.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <utility>

namespace korvane::test {

class FakeAudioPlayer : public QObject, public platform::AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::AudioPlayer)
public:
    void play(const QUrl& source, double volume) override { plays.append({source, volume}); }
    void stop() override { ++stops; }

    QList<std::pair<QUrl, double>> plays;
    int stops = 0;
};

}  // namespace korvane::test
