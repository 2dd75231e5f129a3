// The app's fonts on Windows: every face the theme asks for is registered from the files
// the program carries and drawn as itself, not by a system font in its place.
#include "app/frame/views/theme.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>
#include <QFont>
#include <QFontInfo>

#include <initializer_list>

namespace korvane {
namespace {

TEST(WindowsFonts, EveryFaceOfTheThemeIsTheAppsOwn)
{
    if (!frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"))) {
        GTEST_SKIP() << "the app's fonts are not fetched";
    }
    const struct {
        const char* logical;
        std::initializer_list<int> weights;
    } faces[] = {
        {"Almarai", {300, 400, 700, 800}},
        {"DMSans", {400, 500, 600, 700}},
        {"Geist", {400, 500, 600, 700}},
    };
    for (const auto& face : faces) {
        for (const int weight : face.weights) {
            const QString family = frame::registeredFamily(QString::fromLatin1(face.logical), weight);
            QFont font(family);
            font.setWeight(QFont::Weight(weight));
            EXPECT_EQ(QFontInfo(font).family(), family) << face.logical << " " << weight;
        }
    }
}

}  // namespace
}  // namespace korvane
