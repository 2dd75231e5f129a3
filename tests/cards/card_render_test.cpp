// Cards as PNG: the built-in templates against committed images, their QR codes read
// back by a QR reader, asset names from pulled data, and sharing the file.
#include "app/cards/core/card_render.h"
#include "app/cards/core/card_providers.h"
#include "app/cards/views/member_card_view.h"
#include "app/frame/views/theme.h"
#include "subscriptions_views/fake_save_dialog.h"
#include "subscriptions_views/fake_share.h"
#include "support/async_test.h"
#include "support/published_service.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace korvane::cards;
using korvane::test::await;
using korvane::test::FakeSaveDialog;
using korvane::test::FakeShare;
using korvane::test::PublishedService;

namespace card_render_test {

QString sourceDir()
{
    // Gives an empty string when the variable is unset; the golden folder would then be looked up
    // relative to the current directory.
    return qEnvironmentVariable("KORVANE_SOURCE_DIR");
}

bool appFontsLoaded()
{
    // Loaded once per process, with the outcome kept for every later caller in this file.
    static const bool loaded = korvane::frame::loadAppFonts(sourceDir());
    return loaded;
}

// The golden images, the expected file names ("1061") and the expected share messages all rest on
// these values, so a change here needs matching changes there. No brand colour is set, so the
// template's accent applies.
CardBindings arabicMember()
{
    CardBindings b;
    b.memberId = QStringLiteral("7c0e4a52-3f1b-4d2e-9a8c-5b6d7e8f9a01");
    b.memberName = QStringLiteral("زياد الحمصي");
    b.membershipNumber = QStringLiteral("1061");
    b.gymName = QStringLiteral("نادي الصقر");
    b.gymPhone = QStringLiteral("0933 123 456");
    b.settings.showPhone = true;
    b.language = QStringLiteral("ar");
    return b;
}

// A gym with its own brand colour and no logo image: the monogram stands in.
CardBindings latinMember()
{
    CardBindings b;
    b.memberId = QStringLiteral("m-2207");
    b.memberName = QStringLiteral("Sara Haddad");
    b.membershipNumber = QStringLiteral("A-2207");
    b.gymName = QStringLiteral("Falcon Gym");
    // A valid brand colour replaces the template's accent, so between them the two members cover
    // both sources of colour.
    b.settings.brandColor = QStringLiteral("#1E64E6");
    b.language = QStringLiteral("en");
    return b;
}

struct GoldenCase {
    // The base name without ".png"; it names the committed image, the temporary file for the QR
    // reader and the case in failure messages.
    const char* file;
    // Borrowed, not owned: the template must outlive the case. The cases point at the built-in
    // templates, which are handed out by reference.
    const CardTemplate* cardTemplate;
    CardFormat format;
    CardBindings bindings;
};

QList<GoldenCase> goldenCases()
{
    // The ticket appears only as a story because it has no square form: asked for a square, it is
    // drawn as a story, as the sharing test below shows.
    return {
        {"ticket-story-ar", &ticketCardTemplate(), CardFormat::story, arabicMember()},
        {"ticket-story-en", &ticketCardTemplate(), CardFormat::story, latinMember()},
        {"classic-story-ar", &classicCardTemplate(), CardFormat::story, arabicMember()},
        {"classic-story-en", &classicCardTemplate(), CardFormat::story, latinMember()},
        {"classic-square-ar", &classicCardTemplate(), CardFormat::square, arabicMember()},
        {"classic-square-en", &classicCardTemplate(), CardFormat::square, latinMember()},
    };
}

QByteArray render(const GoldenCase& c)
{
    // Reads the real assets from the source tree, so a changed background or logo file changes the
    // rendered bytes as well.
    const CardAssetLoader loader(sourceDir());
    return renderCardPng(loadCardImages(loader, *c.cardTemplate), c.bindings, c.format, std::nullopt, *c.cardTemplate);
}

// Pixels whose channels differ from the reference by more than `tolerance`.
qint64 differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // Both images are brought to the same 32-bit layout first, because the loops below read each
    // scan line directly as QRgb values.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 count = 0;
    // The loops follow the first image's size and index the second without a check, so callers
    // must pass images of equal size.
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Takes the largest of the four channel differences, so a pixel counts once however
            // many channels are off. With a tolerance of 24, differences of 10, 30, 0 and 0 count
            // as one pixel, and a difference of exactly 24 does not count.
            const int d =
                std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > tolerance) ++count;
        }
    }
    return count;
}

// Set KORVANE_UPDATE_GOLDEN=1 to rewrite the references after an intended change.
TEST(CardRenderTest, BuiltInCardsMatchTheCommittedImages)
{
    // Committed images hold text drawn in the app's fonts; other fonts would differ in every
    // glyph.
    if (!appFontsLoaded()) GTEST_SKIP() << "the app's fonts are not fetched";
    const QString folder = QDir(sourceDir()).filePath(QStringLiteral("tests/cards/golden"));
    // Only the presence of the variable matters: even a value of 0 turns rewriting on.
    const bool update = qEnvironmentVariableIsSet("KORVANE_UPDATE_GOLDEN");
    for (const GoldenCase& c : goldenCases()) {
        const QByteArray png = render(c);
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.file) + QStringLiteral(".png"));
        // In this mode each reference is overwritten and nothing is compared, so a pass says
        // nothing about the drawing. Look at the new images before keeping them.
        if (update) {
            QDir().mkpath(folder);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(png);
            continue;
        }
        const QImage actual = QImage::fromData(png);
        const QImage expected(path);
        // A missing or unreadable reference loads as a null image. The assertion ends the whole
        // test, so the cases after it are not compared in that run.
        ASSERT_FALSE(expected.isNull()) << path.toStdString();
        // Must come before the pixel comparison, which relies on equal sizes.
        ASSERT_EQ(actual.size(), expected.size()) << c.file;
        // Anti-aliased edges may move by a shade between rasterisers; shapes may not.
        EXPECT_LE(differingPixels(actual, expected, 24), actual.width() * actual.height() / 10000) << c.file;
    }
}

TEST(CardRenderTest, EveryCardsQrCodeReadsBackAsTheMemberId)
{
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // Fails instead of skipping, so a machine without the reader cannot pass without having read a
    // single code.
    ASSERT_FALSE(reader.isEmpty()) << "zbarimg is missing (scripts/setup installs zbar-tools)";
    QTemporaryDir dir;
    for (const GoldenCase& c : goldenCases()) {
        const QString path = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".png"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(render(c));
        // Closing flushes the buffered bytes to disk; the reader is a separate process and could
        // otherwise see a truncated PNG.
        out.close();
        QProcess zbar;
        // The order of the switches matters: all symbologies are turned off first, then QR alone
        // is turned on. The raw option leaves out the "QR-Code:" prefix, so the output is the
        // payload and a line end, which trimmed() removes.
        zbar.start(reader, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                            QStringLiteral("-Sqrcode.enable"), path});
        ASSERT_TRUE(zbar.waitForFinished(30000)) << c.file;
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), c.bindings.memberId) << c.file;
    }
}

TEST(CardRenderTest, AssetNamesFromPulledTemplatesStayInTheirFolder)
{
    struct Case {
        QString id, file;
        bool loads;
    };
    // Both parts are checked. "a..b.png" is refused although it has no separator, and "bg.png"
    // with a line break at its end is there because a pattern ending in "$" can match just before
    // a final newline. An empty id and one of 65 characters are refused too.
    const QList<Case> cases{
        {QStringLiteral("plovest-ticket"), QStringLiteral("background.png"), true},
        {QStringLiteral("gold_2.v1"), QStringLiteral("bg-1.jpg"), true},
        {QStringLiteral(".."), QStringLiteral("background.png"), false},
        {QStringLiteral("gold"), QStringLiteral("../../../etc/passwd"), false},
        {QStringLiteral("gold"), QStringLiteral("a..b.png"), false},
        {QStringLiteral("gold/x"), QStringLiteral("bg.png"), false},
        {QStringLiteral("gold"), QStringLiteral("bg.png\n"), false},
        {QString(), QStringLiteral("bg.png"), false},
        {QString(65, QLatin1Char('a')), QStringLiteral("bg.png"), false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> path = cardAssetPath(c.id, c.file);
        EXPECT_EQ(path.has_value(), c.loads) << c.id.toStdString() << " " << c.file.toStdString();
        if (path) {
            EXPECT_EQ(*path, QStringLiteral("assets/cards/") + c.id + QLatin1Char('/') + c.file);
        }
    }

    // A loader that notes what it was asked for: a stored template naming a file outside
    // its folder asks for nothing.
    struct NotingLoader : CardAssetLoader {
        // The empty root does no harm, since both load methods are overridden and nothing reaches
        // the disk.
        NotingLoader() : CardAssetLoader(QString()) {}
        std::optional<QImage> loadImage(const QString& path) const override
        {
            asked << path;
            return std::nullopt;
        }
        std::optional<QImage> loadSvg(const QString&, const QSizeF&) const override { return std::nullopt; }
        // Mutable because loadImage() is const in the base class, yet has to note the path.
        mutable QStringList asked;
    };
    NotingLoader loader;
    const CardTemplate escaping =
        CardTemplate::fromDefinition(QStringLiteral(R"({"id": "gold", "sizes": {"story": [10, 10]}, "layers": [],
                          "background": {"image": "../../secret.png"}})"),
                                     QStringLiteral("gold"));
    loadCardImages(loader, escaping);
    // The check is on what was requested, not on what was loaded: a refused name must not even
    // reach the loader.
    EXPECT_TRUE(loader.asked.isEmpty()) << loader.asked.join(' ').toStdString();
    const CardImages ticket = loadCardImages(loader, ticketCardTemplate());
    // The same loader is used again, and its list was still empty, so this is exactly what the
    // ticket asks for. Its SVG mark is absent because loadSvg() keeps no notes.
    EXPECT_EQ(loader.asked, QStringList{QStringLiteral("assets/cards/plovest-ticket/background.png")});
    // A loader that finds nothing leaves the background unset; it does not make the load fail.
    EXPECT_FALSE(ticket.background.has_value());
}

TEST(CardRenderTest, BrandImagesComeFromTheBuiltInAssetsOnly)
{
    // The map is keyed by the name the layer uses, "logos/korvane-mark.svg", not by a path on
    // disk.
    const CardImages images = loadCardImages(CardAssetLoader(sourceDir()), ticketCardTemplate());
    ASSERT_TRUE(images.images.contains(QStringLiteral("logos/korvane-mark.svg")));
    const QImage mark = images.images.value(QStringLiteral("logos/korvane-mark.svg"));
    // Rasterised at twice the layer's 114 box.
    EXPECT_EQ(std::max(mark.width(), mark.height()), 228);

    // The layer names an image by a path under the assets folder. Being inside the app's assets is
    // not enough: the result must hold no image for it.
    const CardTemplate foreign =
        CardTemplate::fromDefinition(QStringLiteral(R"({"id": "x", "sizes": {"story": [10, 10]},
                          "layers": [{"type": "image", "src": "assets/branding/korvane-mark.svg", "w": 5, "h": 5}]})"),
                                     QStringLiteral("x"));
    EXPECT_TRUE(loadCardImages(CardAssetLoader(sourceDir()), foreign).images.isEmpty());
}

// GoogleTest builds a new fixture for each test, so the recorded calls and the temporary folder
// start out empty every time.
struct CardShareTest : ::testing::Test {
    PublishedService<FakeShare> share{korvane::platform::kShareService};
    QTemporaryDir temp;

    // Sets only what every share needs and points the output at the temporary folder. Language and
    // image-only mode keep their defaults until a test changes them.
    CardShareRequest request(CardBindings bindings, const CardTemplate& t, CardFormat format)
    {
        CardShareRequest r;
        r.cardTemplate = t;
        r.bindings = std::move(bindings);
        r.format = format;
        r.folder = temp.path();
        return r;
    }
};

TEST_F(CardShareTest, SharesThePngFromItsFolderWithItsMessage)
{
    struct Case {
        const char* name;
        QString number;
        const CardTemplate* cardTemplate;
        CardFormat format;
        bool english;
        QString file;
        QSize size;
    };
    // In file names dots, slashes, backslashes and spaces each become "_", while "-" stays: "../x"
    // gives "___x". The suffix names the format that was drawn, not the one asked for, so a ticket
    // requested as a square is still "-story" and 1080 x 1920.
    const QList<Case> cases{
        {"story", QStringLiteral("1061"), &ticketCardTemplate(), CardFormat::story, false,
         QStringLiteral("card-1061-story.png"), QSize(1080, 1920)},
        {"ticket asked for square", QStringLiteral("1061"), &ticketCardTemplate(), CardFormat::square, true,
         QStringLiteral("card-1061-story.png"), QSize(1080, 1920)},
        {"classic square", QStringLiteral("A-7"), &classicCardTemplate(), CardFormat::square, true,
         QStringLiteral("card-A-7-square.png"), QSize(1080, 1080)},
        {"number leading out of the folder", QStringLiteral("../x"), &ticketCardTemplate(), CardFormat::story, false,
         QStringLiteral("card-___x-story.png"), QSize(1080, 1920)},
        {"separators and spaces", QStringLiteral("a/b\\c d"), &ticketCardTemplate(), CardFormat::story, false,
         QStringLiteral("card-a_b_c_d-story.png"), QSize(1080, 1920)},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the count of one below belongs to this share alone.
        share->calls.clear();
        CardBindings b = arabicMember();
        b.membershipNumber = c.number;
        CardShareRequest r = request(b, *c.cardTemplate, c.format);
        r.english = c.english;
        const CardShareResult result = await(shareMemberCard(r));
        const QString path = result.path;
        EXPECT_TRUE(result.handedOver) << c.name;
        ASSERT_EQ(share->calls.size(), 1) << c.name;
        const FakeShare::Call& call = share->calls.at(0);
        EXPECT_EQ(call.path, path) << c.name;
        EXPECT_EQ(QFileInfo(call.path).fileName(), c.file) << c.name;
        // Checks the folder apart from the name, so a membership number with path parts cannot
        // move the file elsewhere unnoticed.
        EXPECT_EQ(QFileInfo(call.path).absolutePath(), QDir(temp.path()).absolutePath()) << c.name;
        EXPECT_EQ(call.mimeType, QStringLiteral("image/png"));
        EXPECT_EQ(QImage(call.path).size(), c.size) << c.name;
        // The sentence follows the request's language, but the gym's name goes in as stored, here
        // Arabic inside the English text.
        EXPECT_EQ(call.text, c.english
                                 ? QStringLiteral("Your membership card at نادي الصقر. Show the QR code at reception.")
                                 : QStringLiteral("بطاقة عضويتك في نادي الصقر. اعرض رمز QR عند الاستقبال."))
            << c.name;
    }
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 4);  // the second story share replaced the first
}

TEST_F(CardShareTest, SavingAsksWhereInTheAppsLanguageAndWritesThere)
{
    PublishedService<FakeSaveDialog> dialog{korvane::platform::kFileSelectorService};
    struct Case {
        const char* name;
        bool english;
        // Empty stands for a user who cancels the dialog.
        std::optional<QString> chosen;
        const char* title;
    };
    const QString target = QDir(temp.path()).filePath(QStringLiteral("chosen/زياد.png"));
    // The folder is created up front, because opening a file for writing does not create missing
    // folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    const Case cases[] = {
        {"arabic", false, target, "حفظ صورة البطاقة"},
        {"english", true, target, "Save the card image"},
        {"cancelled", false, std::nullopt, "حفظ صورة البطاقة"},
    };
    for (const Case& c : cases) {
        dialog->asked.clear();
        dialog->answer = c.chosen;
        // Without this the file saved by the English case would still be there in the cancelled
        // one, and the check that nothing was written would fail.
        QFile::remove(target);
        CardShareRequest r = request(arabicMember(), ticketCardTemplate(), CardFormat::story);
        // Image-only mode sends the card to the save dialog; the share service must get no call in
        // any of the cases.
        r.imageOnly = true;
        r.english = c.english;
        const CardShareResult result = await(shareMemberCard(r));
        ASSERT_EQ(dialog->asked.size(), 1) << c.name;
        const korvane::platform::SaveFileRequest& asked = dialog->asked.at(0);
        EXPECT_EQ(asked.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(asked.fileName, QStringLiteral("card-1061-story.png")) << c.name;
        // The dialog's direction is the opposite of the English flag: right-to-left for Arabic,
        // left-to-right for English.
        EXPECT_EQ(asked.rightToLeft, !c.english) << c.name;
        EXPECT_TRUE(share->calls.isEmpty()) << c.name << ": a saved image is not shared";
        // Cancelling is a normal outcome: the call returns with an empty path and does not throw.
        EXPECT_EQ(result.path, c.chosen.value_or(QString())) << c.name;
        EXPECT_EQ(QFileInfo::exists(target), c.chosen.has_value()) << c.name;
        if (c.chosen) {
            EXPECT_EQ(QImage(target).size(), QSize(1080, 1920)) << c.name;
        }
    }
}

TEST_F(CardShareTest, AShareThatDidNotTakeTheFileStillLeavesItAndOnlyNothingProducedFails)
{
    // The fake now reports that the file was not taken. That is a result, not an error: handedOver
    // is false and the path still names a written file.
    share->answer = false;
    const CardShareResult result =
        await(shareMemberCard(request(arabicMember(), ticketCardTemplate(), CardFormat::story)));
    EXPECT_FALSE(result.handedOver);
    EXPECT_TRUE(QFileInfo(result.path).isFile());

    CardShareRequest nowhere = request(arabicMember(), ticketCardTemplate(), CardFormat::story);
    // Neither this folder nor its parent exists, so no file can be written; that is the case which
    // throws.
    nowhere.folder = QDir(temp.path()).filePath(QStringLiteral("missing/deeper"));
    EXPECT_THROW(await(shareMemberCard(nowhere)), CardShareFailed);
}

TEST_F(CardShareTest, TheSharedFileLiesInTheUsersOwnFolder)
{
    const QByteArray saved = qgetenv("KORVANE_PROFILE_DIR");
    QTemporaryDir profile;
    // The variable belongs to the whole process. It has to stay set until the share has finished,
    // and the value is put back before the checks, since this profile folder disappears with the
    // test.
    qputenv("KORVANE_PROFILE_DIR", profile.path().toUtf8());
    CardShareRequest r = request(arabicMember(), ticketCardTemplate(), CardFormat::story);
    // An empty folder in the request means the default one, "files" inside the profile directory.
    r.folder.clear();
    const CardShareResult result = await(shareMemberCard(r));
    qputenv("KORVANE_PROFILE_DIR", saved);
    const QFileInfo file(result.path);
    EXPECT_EQ(file.absolutePath(), QDir(profile.path()).filePath(QStringLiteral("files")));
    // Neither the group nor other users may read the folder, because the cards in it carry
    // members' names and codes.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST(CardImagesProviderTest, EqualTemplatesShareOneLoadAndALoaderCanBeSwappedIn)
{
    struct CountingLoader : CardAssetLoader {
        // The counter is held by reference because the container owns the loader. It is declared
        // before the container, so it outlives every loader that writes to it.
        explicit CountingLoader(int& loads) : CardAssetLoader(sourceDir()), loads_(loads) {}
        // Only the SVG load is counted, and it then passes on to the real loader, so the images
        // are still the true ones.
        std::optional<QImage> loadSvg(const QString& path, const QSizeF& box) const override
        {
            ++loads_;
            return CardAssetLoader::loadSvg(path, box);
        }
        int& loads_;
    };
    int loads = 0;
    korvane::frame::ProviderContainer c({korvane::frame::overrideWith(
        cardAssetLoaderProvider, [&loads](korvane::frame::ProviderContainer&) -> std::unique_ptr<CardAssetLoader> {
            return std::make_unique<CountingLoader>(loads);
        })});
    // The definition goes through text and is parsed twice, giving two separate templates with
    // equal content. That way sharing has to come from comparing values, not from passing the same
    // object.
    const QString text = QString::fromUtf8(QJsonDocument(ticketCardTemplate().definition()).toJson());
    const CardTemplate first = CardTemplate::fromDefinition(text, QStringLiteral("plovest-ticket"));
    const CardTemplate second = CardTemplate::fromDefinition(text, QStringLiteral("plovest-ticket"));
    const CardImagesHolder& a = c.read(cardImagesProvider, first);
    const CardImagesHolder& b = c.read(cardImagesProvider, second);
    // Equal addresses mean the second read returned the first one's holder. The ticket has one SVG
    // to load, so a second load would raise the count to 2.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(a.images.images.contains(QStringLiteral("logos/korvane-mark.svg")));
}

TEST(MemberCardViewTest, KeepsTheCanvasAspectAndPaintsWhatThePngShows)
{
    MemberCardView view;
    view.setCard(classicCardTemplate(), arabicMember(), CardFormat::square);
    view.setWidth(270);
    // The implicit height follows from the width and the canvas: 270 * 1080 / 1080 = 270 for the
    // square, 270 * 1920 / 1080 = 480 for the story. Changing the card must update it without the
    // width being set again.
    EXPECT_DOUBLE_EQ(view.implicitHeight(), 270);
    view.setCard(classicCardTemplate(), arabicMember(), CardFormat::story);
    EXPECT_DOUBLE_EQ(view.implicitHeight(), 480);

    view.setHeight(480);
    QImage shown(270, 480, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    {
        QPainter p(&shown);
        // Called directly on an image, so the drawing can be checked without a window or a scene.
        view.paint(&p);
    }
    const QImage full =
        QImage::fromData(renderCardPng({}, arabicMember(), CardFormat::story, std::nullopt, classicCardTemplate()));
    const QImage scaled = full.scaled(270, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Same drawing: only the edges differ from a scaled-down PNG.
    EXPECT_LE(differingPixels(shown, scaled, 64), 270 * 480 / 50);
}

}  // namespace card_render_test
