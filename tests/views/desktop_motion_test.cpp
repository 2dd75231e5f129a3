// The desktop's own animation switch reaches the theme: with GNOME's "enable-animations"
// off, every duration the views take through the theme is zero. GIO reads the setting
// here from a key file instead of dconf; the theme is made once per process, so this
// program holds this one test.
#include "app/frame/views/theme.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane;

TEST(DesktopMotion, AnimationsSwitchedOffOnTheDesktopTurnTheThemesMotionOff)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString folder = config.filePath(QStringLiteral("glib-2.0/settings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile keyfile(QDir(folder).filePath(QStringLiteral("keyfile")));
    ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
    keyfile.write("[org/gnome/desktop/interface]\nenable-animations=false\n");
    keyfile.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("GSETTINGS_SCHEMA_DIR", KORVANE_TEST_SCHEMA_DIR);
    qunsetenv("KORVANE_REDUCE_MOTION");

    frame::Theme* theme = frame::Theme::instance();
    EXPECT_TRUE(theme->reduceMotion());
    EXPECT_EQ(theme->motionDuration(200), 0);
    EXPECT_EQ(theme->motion(), 0);
}
