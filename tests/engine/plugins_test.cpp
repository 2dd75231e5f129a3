// The plug-ins' own rules: which links leave the app, the service registry, and the
// pieces of the Windows back-ends that need no Windows: a sound's volume, dialog filters.
#include "platform/plugins/api/services.h"
#include "platform/plugins/audio_player/wav_volume.h"
#include "platform/plugins/file_selector/dialog_filters.h"
#include "platform/plugins/share/share_stand_in.h"
#include "platform/plugins/url_launcher/qt_url_launcher.h"
#include "platform/plugins/url_launcher/safe_url.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

using namespace korvane::platform;

namespace {

// Checks the rule twice: first the predicate alone over a table of links, then through a launcher
// whose opener is a lambda, to show that a refused link never gets as far as the opener.
TEST(PluginsTest, OnlySafeLinksAreOpened)
{
    struct Case {
        const char* url;
        bool safe;
    };
    // The pairs differ in one detail: a wa.me number with letters in it fails, a mail link may
    // carry a subject but not a bcc, and an https link fails once it holds a user and password.
    const Case cases[] = {
        {"https://korvane.example/download", true},
        {"https://wa.me/963944123456", true},
        {"https://wa.me/963944123456?text=hi", true},
        {"https://wa.me/+963944abc", false},
        {"http://korvane.example/", false},
        {"https://user:pw@korvane.example/", false},
        {"tel:+963944123456", true},
        {"tel:0944 123", false},
        {"mailto:support@korvane.example", true},
        {"mailto:a@b.example?bcc=x@y.example", false},
        {"mailto:a@b.example?subject=Help", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeExternalUrl(QUrl(QString::fromLatin1(c.url))), c.safe) << c.url;
    }
    QList<QUrl> opened;
    // Stands in for the desktop's opener. It reports success, so the false result for the file
    // link below can only come from the launcher's own check.
    QtUrlLauncher launcher(nullptr, [&](const QUrl& u) {
        opened << u;
        return true;
    });
    EXPECT_FALSE(launcher.launch(QUrl("file:///etc/passwd")));
    EXPECT_TRUE(launcher.launch(QUrl("tel:+963944123456")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("tel:+963944123456")});
}

TEST(PluginsTest, ShareOpensTheFolderOfAnExistingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("receipt-1.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A desk without a file manager still has the file: only a missing one is not handed over.
    for (const bool folderOpens : {true, false}) {
        QList<QUrl> opened;
        ShareStandIn share(nullptr, [&](const QUrl& u) {
            opened << u;
            return folderOpens;
        });
        // The result is true in both rounds, although the opener returns false in the second.
        EXPECT_TRUE(korvane::test::await(share.shareFile(file, "image/png", "Receipt"))) << folderOpens;
        EXPECT_FALSE(korvane::test::await(share.shareFile(dir.filePath("missing.png"), "image/png", "")));
        // One entry after two calls: the existing file opened its parent folder, and the missing
        // file opened nothing.
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }
}

TEST(PluginsTest, RegistryReplacesAServiceOfTheSameName)
{
    auto* first = new QtUrlLauncher;
    registerService(kUrlLauncherService, first);
    EXPECT_EQ(service<UrlLauncher>(kUrlLauncherService), first);
    auto* second = new QtUrlLauncher;
    registerService(kUrlLauncherService, second);
    EXPECT_EQ(service<UrlLauncher>(kUrlLauncherService), second);
    // Holds only while nothing else in this process has registered a share service.
    EXPECT_EQ(service<UrlLauncher>(kShareService), nullptr);
    // Frees the name again, so the launcher does not stay registered for tests that run later.
    unregisterService(kUrlLauncherService);
    EXPECT_EQ(findService(kUrlLauncherService), nullptr);
}

// A WAVE file: a "fmt " chunk of `format` and `bits`, `samples` as the data chunk, and
// any chunks to put before and after it.
template <typename T>
QByteArray le(T value)
{
    // After this the value's bytes in memory are in little-endian order on any host, so they can
    // be copied out as they are.
    value = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// The explicit type sets the width of each entry: two qint16 values give 4 bytes, one quint32
// gives a 4-byte chunk size.
template <typename T>
QByteArray samplesOf(std::initializer_list<T> values)
{
    QByteArray out;
    for (T v : values) {
        out += le(v);
    }
    return out;
}

// With no extra chunks the text "data" stands at byte 36 and the samples start at 44. The format
// chunk is 16 bytes: 2 + 2 + 4 + 4 + 2 + 2.
QByteArray wave(quint16 format, quint16 bits, const QByteArray& samples, const QByteArray& before = {},
                const QByteArray& after = {})
{
    const quint16 channels = 1;
    const quint32 rate = 8000;
    const QByteArray fmt = le(format) + le(channels) + le(rate) + le(quint32(rate * bits / 8)) + le(quint16(bits / 8))
                           + le(bits);
    const QByteArray body = QByteArray("WAVE") + before + "fmt " + le(quint32(fmt.size())) + fmt + "data"
                            + le(quint32(samples.size())) + samples + after;
    // The RIFF size leaves out its own 8-byte header: 10 bytes of samples make a body of 46 and a
    // file of 54.
    return QByteArray("RIFF") + le(quint32(body.size())) + body;
}

// Takes the first "data" in the bytes, so no earlier chunk may contain that text. The size follows
// 4 bytes in and the samples 8 bytes in. It is called only for sounds that wavAtVolume has
// accepted.
QByteArray dataChunkOf(const QByteArray& wav)
{
    const qsizetype at = wav.indexOf("data");
    const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    return wav.mid(at + 8, size);
}

TEST(PluginsTest, SoundsAreScaledToTheVolumeSampleBySample)
{
    struct Case {
        const char* name;
        QByteArray wav;
        double volume;
        std::optional<QByteArray> samples;  // the scaled data chunk; none when refused
    };
    const QByteArray pcm16 = samplesOf<qint16>({0, 1000, -1000, 32767, -32768});
    // A list chunk of odd length (padded) before the format, one chunk after the data.
    const QByteArray list = QByteArray("LIST") + samplesOf<quint32>({3}) + "abc" + '\0';
    const QByteArray tail = QByteArray("id3 ") + samplesOf<quint32>({2}) + "xy";
    // Halves round away from zero: 32767 becomes 16383.5 and then 16384. An 8-bit 0xff is 127
    // above the middle, so it becomes 64 above, 0xc0. The 24-bit 0x7fffff becomes 0x400000. The
    // cut at 30 bytes falls inside the format chunk, before any data chunk.
    const Case cases[] = {
        {"16-bit at half", wave(1, 16, pcm16), 0.5, samplesOf<qint16>({0, 500, -500, 16384, -16384})},
        {"16-bit at full is unchanged", wave(1, 16, pcm16), 1.0, pcm16},
        {"16-bit silenced", wave(1, 16, pcm16), 0.0, samplesOf<qint16>({0, 0, 0, 0, 0})},
        {"above full counts as full", wave(1, 16, pcm16), 3.0, pcm16},
        {"8-bit is unsigned around 128", wave(1, 8, QByteArray("\x80\xff\x00\x90", 4)), 0.5,
         QByteArray("\x80\xc0\x40\x88", 4)},
        {"24-bit keeps its sign", wave(1, 24, QByteArray("\x00\x00\x80\xff\xff\x7f", 6)), 0.5,
         QByteArray("\x00\x00\xc0\x00\x00\x40", 6)},
        {"32-bit float", wave(3, 32, samplesOf<float>({1.0f, -0.5f})), 0.5, samplesOf<float>({0.5f, -0.25f})},
        {"chunks around are kept", wave(1, 16, pcm16, list, tail), 0.5,
         samplesOf<qint16>({0, 500, -500, 16384, -16384})},
        {"compressed sound refused", wave(2, 4, QByteArray(8, '\x11')), 0.5, std::nullopt},
        {"not a wave file", QByteArray("ID3\x03\x00 not a sound"), 0.5, std::nullopt},
        {"cut before its data", wave(1, 16, pcm16).left(30), 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> out = wavAtVolume(c.wav, c.volume);
        // Fatal, because the lines below dereference both optionals.
        ASSERT_EQ(out.has_value(), c.samples.has_value()) << c.name;
        if (!out) {
            continue;
        }
        EXPECT_EQ(out->size(), c.wav.size()) << c.name;
        EXPECT_EQ(dataChunkOf(*out), *c.samples) << c.name;
        // Everything but the samples is as it was.
        const qsizetype at = c.wav.indexOf("data") + 8;
        EXPECT_EQ(out->left(at), c.wav.left(at)) << c.name;
        // With both extra chunks the 12-byte list moves the samples to byte 56, and the 10 bytes
        // of samples put the tail at 66.
        EXPECT_EQ(out->mid(at + c.samples->size()), c.wav.mid(at + c.samples->size())) << c.name;
    }
}

TEST(PluginsTest, TheCheckInSoundPlaysAtHalfItsLoudness)
{
    // Needs KORVANE_SOURCE_DIR to name the source tree; without it the file is not found and the
    // test fails here.
    QFile file(QString::fromUtf8(qgetenv("KORVANE_SOURCE_DIR")) + "/assets/sounds/checkin_expired.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    const std::optional<QByteArray> half = wavAtVolume(wav, 0.5);
    ASSERT_TRUE(half);
    // Reads the data as 16-bit samples. Widening to int before abs keeps -32768 from overflowing,
    // and the loop bound ignores an odd last byte.
    auto peak = [](const QByteArray& samples) {
        int most = 0;
        for (qsizetype i = 0; i + 2 <= samples.size(); i += 2) {
            most = std::max(most, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
        }
        return most;
    };
    const int full = peak(dataChunkOf(wav));
    // A near-silent file would pass the comparison below whatever the scaling did.
    ASSERT_GT(full, 1000);
    // The tolerance covers rounding: a peak of 1001 gives 501 when scaled but 500 by integer
    // division.
    EXPECT_NEAR(peak(dataChunkOf(*half)), full / 2, 1);
}

TEST(PluginsTest, NameFiltersBecomeTheSystemDialogsTypes)
{
    // Six filters go in and four come out, because those without a pattern are dropped. Names are
    // trimmed, spaces between patterns become semicolons, and a filter without a name shows its
    // patterns instead.
    EXPECT_EQ(dialogFilters({"Images (*.png *.jpg *.jpeg)", "*.webp *.gif", "Logos  ( *.svg )", "Nothing ()", "",
                             "(*.bmp)"}),
              (QList<DialogFilter>{{"Images", "*.png;*.jpg;*.jpeg"},
                                   {"*.webp *.gif", "*.webp;*.gif"},
                                   {"Logos", "*.svg"},
                                   {"*.bmp", "*.bmp"}}));
}

}  // namespace
