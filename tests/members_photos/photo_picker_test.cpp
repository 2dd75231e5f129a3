// The picked picture becomes a small JPEG copy in the picked-photos folder; the file
// the user chose stays as it was.
#include "app/members/photos/photo_picker.h"

#include "members_photos/noted_dialog.h"
#include "platform/plugins/api/services.h"
#include "support/async_test.h"
#include "support/published_service.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace korvane::members::photos {
namespace {

// Answers with a path set by the test and notes which source was asked for. An unset path means
// that nothing was chosen. The test and the picker share the object, so changing path affects the
// next pick.
class ChosenFile : public PictureChooser {
public:
    std::optional<QString> path;
    QList<PictureSource> asked;
    QCoro::Task<std::optional<QString>> choosePicture(PictureSource source) override
    {
        asked.append(source);
        std::optional<QString> copy = path;
        co_return copy;
    }
};

// Hashes the whole content, so a change to any byte of the picked file shows up. A file that
// cannot be opened gives an empty result.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The longer side is brought down to 480 and the shape is kept: 1000 x 500 is scaled by 0.48 to
// 480 x 240. A picture of 300 x 200 already fits and keeps its size, but it is still stored as a
// JPEG copy.
TEST(MembersPhotosPicker, ShrinksToFitWithoutEnlargingAndLeavesThePickedFile)
{
    struct Case {
        QSize picked;
        const char* format;
        QSize stored;
    };
    const Case cases[] = {
        {{1000, 500}, "PNG", {480, 240}},
        {{500, 1000}, "JPEG", {240, 480}},
        {{2000, 2000}, "PNG", {480, 480}},
        {{300, 200}, "PNG", {300, 200}},
    };
    QTemporaryDir dir;
    // Neither docs nor members exists yet, so the picker has to create the whole path before it
    // can store the first copy.
    const QString folder = dir.filePath(QStringLiteral("docs/members"));
    auto chooser = std::make_shared<ChosenFile>();
    PhotoPicker picker(chooser, [folder] { return folder; });
    // The shape of a random (version 4) UUID in lower case without braces: the third group starts
    // with 4 and the fourth with 8, 9, a or b.
    const QRegularExpression uuidName(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.jpg$"));
    int n = 0;
    for (const Case& c : cases) {
        QImage image(c.picked, QImage::Format_ARGB32);
        image.fill(QColor(30, 120, 200, 255));
        // The sources lie beside the target folder, not in it, so the count at the end sees copies
        // alone. The running number keeps one case from overwriting the source of another.
        const QString source =
            dir.filePath(QStringLiteral("picked-%1.%2").arg(n++).arg(QString::fromLatin1(c.format).toLower()));
        ASSERT_TRUE(image.save(source, c.format));
        const QByteArray before = digest(source);
        chooser->path = source;

        const std::optional<QString> copy = test::await(picker.pickToFile(PictureSource::gallery));
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(QFileInfo(*copy).absolutePath(), QDir(folder).absolutePath());
        EXPECT_TRUE(uuidName.match(QFileInfo(*copy).fileName()).hasMatch()) << copy->toStdString();
        // The format is found from the content, so a PNG merely given a .jpg name would be
        // reported as png and fail here.
        QImageReader reader(*copy);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), c.stored) << c.picked.width() << "x" << c.picked.height();
        EXPECT_EQ(digest(source), before);
    }
    // Four picks leave four files: a later pick does not replace an earlier copy.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(chooser->asked, QList<PictureSource>(4, PictureSource::gallery));
}

// The language is asked for at each choice, not once at construction: the same chooser gives an
// Arabic title first and an English one after the flag changes. Published as the file-selector
// service, the noted dialog receives both calls.
TEST(MembersPhotosPicker, TheDialogSpeaksTheDesksLanguage)
{
    test::PublishedService<test::NotedDialog> dialog{platform::kFileSelectorService};
    bool english = false;
    FileDialogPictureChooser chooser([&english] { return english; });
    EXPECT_EQ(test::await(chooser.choosePicture(PictureSource::gallery)), std::nullopt);
    english = true;
    test::await(chooser.choosePicture(PictureSource::gallery));
    EXPECT_EQ(dialog->titles, (QStringList{QStringLiteral("صورة العضو"), QStringLiteral("Member photo")}));
    // The dialog appends all filters of a call to one list, so two entries after two calls, one in
    // each language, mean one filter per call. The assertion also guards the indexing below.
    ASSERT_EQ(dialog->filters.size(), 2);
    EXPECT_TRUE(dialog->filters[0].startsWith(QStringLiteral("الصور (*.jpg"))) << dialog->filters[0].toStdString();
    EXPECT_TRUE(dialog->filters[1].startsWith(QStringLiteral("Images (*.jpg"))) << dialog->filters[1].toStdString();
}

TEST(MembersPhotosPicker, NothingPickedGivesNoneAndAnUnreadableFileFails)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("members"));
    auto chooser = std::make_shared<ChosenFile>();
    PhotoPicker picker(chooser, [folder] { return folder; });

    EXPECT_EQ(test::await(picker.pickToFile(PictureSource::gallery)), std::nullopt);
    // A cancelled pick leaves no trace; even the target folder is not created.
    EXPECT_FALSE(QDir(folder).exists());

    const QString notAPicture = dir.filePath(QStringLiteral("notes.jpg"));
    {
        // The inner scope closes the file, so its text is written out before the picker reads it.
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    chooser->path = notAPicture;
    // The .jpg name does not help: the content cannot be decoded, so the failure reaches the
    // caller as an exception, unlike a cancelled pick, which returns nullopt. No partial copy may
    // stay behind in the folder.
    EXPECT_ANY_THROW(test::await(picker.pickToFile(PictureSource::gallery)));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace korvane::members::photos
