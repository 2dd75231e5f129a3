// Member ids in photo file names, and deletions that stay inside their own folder.
#include "app/members/photos/photo_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korvane::members::photos {
namespace {

// Makes a one-byte file; the folder must exist already, since opening a file does not create it.
// The function returns void because ASSERT_TRUE needs that, and a failed assertion leaves this
// helper but not the calling test.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Ids of letters, digits and hyphens pass, up to 64 characters; 65 is one too many. Empty ids,
// dots, slashes, backslashes, underscores, spaces and Arabic letters are refused. For a refused id
// cacheFileName() returns an empty string, so callers must check for that before building a path.
TEST(MembersPhotosFiles, OnlyPlainIdsMakeFileNames)
{
    struct Case {
        QString id;
        bool safe;
    };
    const Case cases[] = {
        {QStringLiteral("0b6f3a52-3c1e-4a8e-9d0f-2f6a1b7c9e01"), true},
        {QStringLiteral("seed-m1"), true},
        {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a_b"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("عضو"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeFileId(c.id), c.safe) << c.id.toStdString();
        EXPECT_EQ(cacheFileName(c.id, std::nullopt).isEmpty(), !c.safe) << c.id.toStdString();
    }
}

// The name is the id, a hyphen, the time and ".jpg". A photo without a time gets 0 in that place,
// so the name keeps its shape.
TEST(MembersPhotosFiles, CacheNameCarriesThePhotoTimeInMilliseconds)
{
    EXPECT_EQ(cacheFileName(QStringLiteral("m1"), std::nullopt), QStringLiteral("m1-0.jpg"));
    // 2026-03-01T08:00:00.250Z
    EXPECT_EQ(cacheFileName(QStringLiteral("m1"), db::DateTime::fromMsUtc(1772352000250)),
              QStringLiteral("m1-1772352000250.jpg"));
}

TEST(MembersPhotosFiles, CachedCopiesOfOneMemberGoAndNothingElse)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("member_photos"));
    QDir().mkpath(cache);
    const QStringList names{"abc-1.jpg", "abc-2.jpg", "abc-def-3.jpg", "abcd-1.jpg",
                            "abc-x.jpg", "abc-4.png", "other.txt"};
    for (const QString& n : names) touch(QDir(cache).filePath(n));
    touch(dir.filePath(QStringLiteral("abc-9.jpg")));  // beside the folder, not in it

    // Of the seven files just abc-1.jpg goes. abc-2.jpg is the one to keep, passed as the last
    // argument. abc-def-3.jpg belongs to the id "abc-def", since ids may hold hyphens, so matching
    // on the prefix "abc-" alone would delete another member's photo. The part after the id has to
    // be a number and the ending .jpg, which spares abc-x.jpg and abc-4.png.
    deleteCachedFiles(cache, QStringLiteral("abc"), QDir(cache).filePath(QStringLiteral("abc-2.jpg")));
    QStringList left = QDir(cache).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"abc-2.jpg", "abc-4.png", "abc-def-3.jpg", "abc-x.jpg", "abcd-1.jpg", "other.txt"}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("abc-9.jpg"))));

    // An id that would climb out of the folder deletes nothing.
    deleteCachedFiles(cache, QStringLiteral("../abc"));
    // Joined to the folder, "../abc" plus "-9.jpg" would name exactly this file, so its survival
    // shows that the id was refused.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("abc-9.jpg"))));
    // A missing folder is no failure.
    deleteCachedFiles(dir.filePath(QStringLiteral("none")), QStringLiteral("abc"));
}

TEST(MembersPhotosFiles, AFileIsDeletedOnlyInsideItsFolder)
{
    QTemporaryDir dir;
    const QString picked = dir.filePath(QStringLiteral("members"));
    QDir().mkpath(picked);
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    const QString inside = QDir(picked).filePath(QStringLiteral("a.jpg"));
    const QString outside = dir.filePath(QStringLiteral("elsewhere/b.jpg"));
    // The text of this path starts with the picked folder, yet it leads to the outside file.
    // Comparing the beginnings of the strings would accept it; the ".." has to be resolved first.
    const QString climbing = picked + QStringLiteral("/../elsewhere/b.jpg");
    // Both files must exist before the calls. Otherwise a false result could simply mean that
    // there was nothing to delete.
    touch(inside);
    touch(outside);

    EXPECT_FALSE(deleteInsideFolder(picked, outside));
    EXPECT_FALSE(deleteInsideFolder(picked, climbing));
    EXPECT_TRUE(QFile::exists(outside));
    // The result is true when the file was deleted, so the inside file serves as the counterpart
    // to the two refusals above.
    EXPECT_TRUE(deleteInsideFolder(picked, inside));
    EXPECT_FALSE(QFile::exists(inside));
}

}  // namespace
}  // namespace korvane::members::photos
