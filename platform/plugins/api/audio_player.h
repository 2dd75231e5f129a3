#pragma once
#include <QObject>
#include <QUrl>

namespace korvane::platform {

// Plays short sounds with low latency (the check-in refusal sound).
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Plays `source` (a local file or qrc: URL) once at `volume` in [0, 1]; a sound still
    // playing is restarted.
    virtual void play(const QUrl& source, double volume) = 0;
    virtual void stop() = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::AudioPlayer, "korvane.platform.AudioPlayer/1")
