/*
 * Plays sounds from memory through PlaySound. Each file is read once and cached unscaled by URL,
 * and every play makes a fresh copy at the wanted volume in playing_. The system reads that buffer
 * while the sound runs, so it may change only after stop.
 */
#include "platform/plugins/audio_player/win_audio_player.h"

#include "platform/plugins/audio_player/wav_volume.h"

#include <windows.h>
#include <mmsystem.h>

#include <QDebug>
#include <QFile>

namespace korvane::platform {

namespace {

// "qrc:/a.wav" becomes ":/a.wav", the form QFile reads; a URL that is neither qrc nor local gives
// an empty path, which play then fails to open.
QString filePathOf(const QUrl& source)
{
    if (source.scheme() == QLatin1String("qrc")) {
        return QLatin1Char(':') + source.path();
    }
    return source.isLocalFile() ? source.toLocalFile() : QString();
}

}  // namespace

WinAudioPlayer::~WinAudioPlayer()
{
    // playing_ is destroyed after this body, so the system must have finished with it.
    stop();
}

void WinAudioPlayer::play(const QUrl& source, double volume)
{
    stop();
    auto found = sounds_.find(source);
    if (found == sounds_.end()) {
        QFile file(filePathOf(source));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "audio player: cannot read" << source;
            return;
        }
        found = sounds_.insert(source, file.readAll());
    }
    std::optional<QByteArray> sound = wavAtVolume(*found, volume);
    if (!sound) {
        qWarning() << "audio player: not a sound it can play:" << source;
        return;
    }
    playing_ = std::move(*sound);
    PlaySoundW(reinterpret_cast<LPCWSTR>(playing_.constData()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void WinAudioPlayer::stop()
{
    // Stops at once, so the bytes it played may go.
    PlaySoundW(nullptr, nullptr, 0);
}

}  // namespace korvane::platform
