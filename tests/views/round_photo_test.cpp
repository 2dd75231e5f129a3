// Member photos cut to a circle, and the avatar's fall-back to initials.
#include "app/frame/views/round_photo.h"
#include "tests/support/async_test.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using korvane::frame::loadRoundPhoto;

namespace {

// 200 x 100: red left half, blue right half.
QString writeTwoTone(const QTemporaryDir& dir)
{
    // The size is wider than it is high, so fitting it into a square forces a crop at the sides.
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 100, Qt::red);
    p.fillRect(100, 0, 100, 100, Qt::blue);
    p.end();
    const QString path = dir.filePath("photo.png");
    img.save(path);
    return path;
}

// With a target of 50 the height sets the scale, 50 / 100 = 0.5. The picture becomes 100 x 50 and
// loses 25 px on each side, which puts the border between red and blue at x = 25. The samples at
// 15 and 35 lie 10 px to either side of it, well inside the circle.
TEST(RoundPhoto, CoversTheSquareAndCutsTheCorners)
{
    QTemporaryDir dir;
    const QImage out = loadRoundPhoto(writeTwoTone(dir), 50);
    ASSERT_EQ(out.size(), QSize(50, 50));
    // Corners lie outside the circle.
    for (QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49)})
        EXPECT_EQ(qAlpha(out.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // Centre crop of the wide picture: both halves meet in the middle, unstretched.
    const QColor left = out.pixelColor(15, 25);
    const QColor right = out.pixelColor(35, 25);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 50);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 50);
}

TEST(RoundPhoto, NothingForMissingOrBrokenFiles)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    // Closing flushes the text to disk, so the loader meets real bytes that fail to decode and not
    // an empty file.
    junk.close();
    EXPECT_TRUE(loadRoundPhoto(dir.filePath("gone.jpg"), 40).isNull());
    EXPECT_TRUE(loadRoundPhoto(junk.fileName(), 40).isNull());
    EXPECT_TRUE(loadRoundPhoto(QString(), 40).isNull());
}

TEST(RoundPhoto, AvatarShowsThePhotoOrElseTheInitials)
{
    QTemporaryDir dir;
    const QString good = writeTwoTone(dir);
    struct Case {
        QString path;
        bool photo;
    };
    const Case cases[] = {{good, true}, {dir.filePath("gone.jpg"), false}, {QString(), false}};
    for (const Case& c : cases) {
        // Declared before the avatar, so it is destroyed after it: a QML object must not outlive
        // its engine.
        QQmlEngine engine;
        QString errors;
        const QByteArray qml = "import QtQuick\nimport Korvane.Frame\nMemberAvatar { name: \"Sara Ali\"; size: 40 }";
        auto avatar = korvane::test::createQml(engine, qml, &errors);
        ASSERT_TRUE(avatar) << errors.toStdString();
        avatar->setProperty("photoPath", c.path);
        QObject* photo = nullptr;
        for (QObject* child : avatar->findChildren<QObject*>()) {
            if (qobject_cast<korvane::frame::RoundPhoto*>(child)) photo = child;
        }
        ASSERT_TRUE(photo);
        // The photo becomes ready while the event loop runs. A good file ends the wait as soon as
        // it is ready, while the other cases use up their 300 ms to show that nothing turns up
        // late.
        korvane::test::spinUntil([&] { return photo->property("ready").toBool(); }, c.photo ? 5000 : 300);
        EXPECT_EQ(photo->property("ready").toBool(), c.photo) << c.path.toStdString();
    }
}

}  // namespace
