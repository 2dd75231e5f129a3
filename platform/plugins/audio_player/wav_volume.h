#pragma once
#include <QByteArray>
#include <optional>

namespace korvane::platform {

// A copy of a RIFF/WAVE sound with its samples scaled to `volume` in [0, 1], for players
// that take the bytes as they are. PCM of 8, 16, 24 or 32 bits and 32-bit float; none
// for anything else or a file too short for its own header.
std::optional<QByteArray> wavAtVolume(const QByteArray& wav, double volume);

}  // namespace korvane::platform
