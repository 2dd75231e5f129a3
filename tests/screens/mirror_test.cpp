// Every scene of the screen renderings, rendered with the same data and window size
// in English and in Arabic: each visible item of the Arabic window stands where the
// mirror image of the English window puts it. At each scene's first size the same
// renderings are checked for the texts' fonts and, in Arabic, their direction.
#include "app/root/screens/scene_renderer.h"
#include "tests/screens/mirror_check.h"
#include "tests/screens/text_check.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

using namespace korvane;
using namespace korvane::root::screens;

namespace {

// Scenes ("<scene>_<width>") whose Arabic layout does not mirror the English one yet.
// They are rendered and checked all the same, then skipped with what still fails;
// take a scene off the list once its screen is fixed.
const QStringList knownMirrorFailures{};

struct MirrorCase {
    Scene scene;
    QSize size;

    QString key() const { return QStringLiteral("%1_%2").arg(scene.name).arg(size.width()); }
};

// Each scene at each of its sizes, in its dark theme where it has one: the theme
// changes colours, not places.
std::vector<MirrorCase> mirrorCases()
{
    std::vector<MirrorCase> cases;
    for (const Scene& scene : screenScenes()) {
        for (const QSize size : scene.sizes) cases.push_back({scene, size});
    }
    return cases;
}

// The visible items of the shot's window once it has settled; with `texts`, also what
// is wrong with its texts.
QList<test::ItemExtent> extentsOf(const Shot& shot, QStringList* texts = nullptr)
{
    const std::unique_ptr<Rendering> r = renderShot(shot);
    EXPECT_TRUE(r->problems.isEmpty()) << qPrintable(shot.stem()) << ": " << qPrintable(r->problems.join("; "));
    if (!r->unsettled.isEmpty()) {
        std::printf("note: %s: %s\n", qPrintable(shot.stem()), qPrintable(r->unsettled));
    }
    EXPECT_EQ(r->view->width(), shot.size.width()) << qPrintable(shot.stem());
    if (texts) *texts = test::textFailures(r->view->contentItem(), shot.arabic);
    return test::visibleExtents(r->view->contentItem());
}

class MirrorTest : public ::testing::Test {
public:
    explicit MirrorTest(MirrorCase c) : c_(std::move(c)) {}
    static void SetUpTestSuite() { prepareRendering(); }

    void TestBody() override
    {
        const SceneTheme theme =
            c_.scene.themes.contains(SceneTheme::dark) ? SceneTheme::dark : c_.scene.themes.first();
        const bool checkTexts = c_.size == c_.scene.sizes.first();
        QStringList englishTexts, arabicTexts;
        // Both in the Arabic gym: the same names and notes in both windows.
        const QList<test::ItemExtent> english =
            extentsOf({c_.scene, false, theme, c_.size, true}, checkTexts ? &englishTexts : nullptr);
        const QList<test::ItemExtent> arabic =
            extentsOf({c_.scene, true, theme, c_.size, true}, checkTexts ? &arabicTexts : nullptr);
        ASSERT_FALSE(arabic.isEmpty());
        EXPECT_TRUE(englishTexts.isEmpty()) << "English texts not drawn as the theme draws them:\n"
                                            << qPrintable(englishTexts.join(QLatin1Char('\n')));
        EXPECT_TRUE(arabicTexts.isEmpty()) << "Arabic texts not drawn or read as the theme and the language want:\n"
                                           << qPrintable(arabicTexts.join(QLatin1Char('\n')));

        const QStringList failures = test::mirrorFailures(c_.key(), english, arabic, c_.size.width());
        if (knownMirrorFailures.contains(c_.key())) {
            if (failures.isEmpty()) {
                GTEST_SKIP() << qPrintable(c_.key()) << " mirrors now: take it off knownMirrorFailures";
            }
            GTEST_SKIP() << qPrintable(c_.key()) << " is in knownMirrorFailures; " << failures.size()
                         << " items do not mirror yet, first:\n"
                         << qPrintable(failures.mid(0, 3).join(QLatin1Char('\n')));
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.size() << " items do not mirror:\n"
                                        << qPrintable(failures.join(QLatin1Char('\n')));
    }

private:
    MirrorCase c_;
};

// One test per scene and size ("MirrorTest.members_17_edit_1280"), so that ctest runs
// them side by side and names the screen that fails.
const bool registered = [] {
    for (const MirrorCase& c : mirrorCases()) {
        QString name = c.key();
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        ::testing::RegisterTest("MirrorTest", name.toStdString().c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [c]() -> ::testing::Test* { return new MirrorTest(c); });
    }
    return true;
}();

}  // namespace
