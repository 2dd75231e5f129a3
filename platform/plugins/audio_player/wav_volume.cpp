/*
 * Changes a WAVE sound's volume by rewriting its samples in a copy. wavAtVolume checks the RIFF
 * header, then walks the chunks: "fmt " tells how the samples are stored, and the first "data"
 * chunk is scaled in place and ends the walk. "fmt " must therefore come before "data"; other
 * chunks are kept as they are.
 */
#include "platform/plugins/audio_player/wav_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvane::platform {

namespace {

// Built byte by byte, so the machine's byte order and the pointer's alignment do not matter.
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | u[1] << 8);
}

constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;
constexpr quint16 kExtensible = 0xFFFE;

// Signed integer samples of `bytes` bytes, little-endian.
void scaleInteger(char* data, qsizetype size, int bytes, double volume)
{
    // The unused bits above the sample in a 64-bit word, 48 for 16-bit samples. Shifting up and
    // back down by it spreads the sign bit: raw 0xFF00 becomes -256, which at volume 0.5 is
    // written back as -128, bytes 80 FF.
    const int shift = 64 - 8 * bytes;
    // An incomplete sample at the end is left untouched.
    for (qsizetype i = 0; i + bytes <= size; i += bytes) {
        auto* u = reinterpret_cast<uchar*>(data + i);
        std::uint64_t raw = 0;
        for (int b = 0; b < bytes; ++b) {
            raw |= std::uint64_t(u[b]) << (8 * b);
        }
        // Sign-extend from the sample's width.
        const auto value = std::int64_t(raw << shift) >> shift;
        const auto scaled = std::int64_t(std::llround(double(value) * volume));
        for (int b = 0; b < bytes; ++b) {
            u[b] = uchar((std::uint64_t(scaled) >> (8 * b)) & 0xFF);
        }
    }
}

}  // namespace

std::optional<QByteArray> wavAtVolume(const QByteArray& wav, double volume)
{
    if (wav.size() < 12 || std::memcmp(wav.constData(), "RIFF", 4) != 0
        || std::memcmp(wav.constData() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    // NaN is handled apart because std::clamp would pass it through, and it cannot be rounded to a
    // sample.
    volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    QByteArray out = wav;
    // data() detaches the copy, so writing through this pointer leaves the caller's bytes alone.
    // It stays valid because `out` is not resized afterwards.
    char* base = out.data();
    quint16 format = 0;
    quint16 bits = 0;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= out.size()) {
        const char* id = base + at;
        const qsizetype size = qsizetype(le32(id + 4));
        const qsizetype body = at + 8;
        // A chunk may claim more bytes than the file holds; only those present are read or scaled.
        const qsizetype available = std::min<qsizetype>(size, out.size() - body);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (available < 16) {
                return std::nullopt;
            }
            format = le16(base + body);
            bits = le16(base + body + 14);
            // The extensible form names its real format in the sub-format's first two bytes.
            if (format == kExtensible && available >= 26) {
                format = le16(base + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) {
                return std::nullopt;
            }
            char* samples = base + body;
            if (format == kPcm && bits == 8) {
                // Unsigned, silence at 128.
                for (qsizetype i = 0; i < available; ++i) {
                    // For example, byte 228 stands for +100; at volume 0.5 that is 50, stored as
                    // 178.
                    const int value = int(uchar(samples[i])) - 128;
                    samples[i] = char(uchar(128 + int(std::lround(value * volume))));
                }
            } else if (format == kPcm && (bits == 16 || bits == 24 || bits == 32)) {
                scaleInteger(samples, available, bits / 8, volume);
            } else if (format == kFloat && bits == 32) {
                for (qsizetype i = 0; i + 4 <= available; i += 4) {
                    float value;
                    // Copied through memcpy because the sample need not be aligned for a float.
                    std::memcpy(&value, samples + i, 4);
                    value = float(value * volume);
                    std::memcpy(samples + i, &value, 4);
                }
            } else {
                return std::nullopt;
            }
            return out;
        }
        // Chunks are padded to an even length.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace korvane::platform
