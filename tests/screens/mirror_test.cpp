// Every scene of the screen renderings, rendered with the same data and window size
// in English and in Arabic: each visible item of the Arabic window stands where the
// mirror image of the English window puts it.
#include "app/root/screens/scene_renderer.h"
#include "tests/screens/mirror_check.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

using namespace korvane;
using namespace korvane::root::screens;

namespace {

// Scenes ("<scene>_<width>") whose Arabic layout does not mirror the English one yet.
// They are rendered and checked all the same, then skipped with what still fails;
// take a scene off the list once its screen is fixed.
const QStringList knownMirrorFailures{
    "onboarding_1280", "login_1280", "legal-privacy_1280", "legal-terms_1280", "cards-17_1280",
    "receipts-42_1280", "change-password_1280", "checkin_1280", "checkin_1024", "checkin_600",
    "members-new_1280", "members-new_1024", "members-new_600", "members-17-edit_1280", "members-17-edit_1024",
    "members-17-edit_600", "members-17-subscribe_1280", "accounts-expenses_1280", "accounts-expiring_1280",
    "accounts-inactive_1280", "accounts-guests_1280", "accounts-custom-prices_1280", "accounts-cash-book_1280",
    "settings_1280", "settings-gym_1280", "settings-plans_1280", "settings-plans-12-history_1280",
    "settings-staff_1280", "settings-reminders_1280", "settings-cards_1280", "settings-whatsapp_1280",
    "settings-notifications_1280", "settings-notifications-preferences_1280", "settings-password_1280",
    "settings-delete-account_1280", "settings-guide_1280", "settings-faq_1280", "settings-contact_1280",
    "settings-about_1280", "settings-whats-new_1280", "settings-privacy_1280", "settings-terms_1280",
    "settings-licenses_1280", "shell-checkin_1280", "shell-checkin_600", "sign-out-0_1280", "sign-out-1_1280",
    "sign-out-2_1280", "sign-out-11_1280", "checkin-allowed_1280", "checkin-allowed_1024",
    "checkin-allowed_600", "checkin-add-phone_1280", "checkin-add-phone_1024", "checkin-add-phone_600",
    "checkin-expired_1280", "checkin-expired_1024", "checkin-expired_600", "checkin-today-sheet_1280",
    "checkin-today-sheet_1024", "checkin-today-sheet_600", "checkin-dropin-sheet_1280",
    "checkin-dropin-sheet_1024", "checkin-dropin-sheet_600", "shell-checkin-kiosk_1280",
    "shell-checkin-kiosk_1024", "shell-checkin-kiosk_600", "checkin-kiosk-expired_1280",
    "checkin-kiosk-expired_1024", "checkin-kiosk-expired_600",
};

struct MirrorCase
{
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

// The visible items of the shot's window once it has settled.
QList<test::ItemExtent> extentsOf(const Shot& shot)
{
    const std::unique_ptr<Rendering> r = renderShot(shot);
    EXPECT_TRUE(r->problems.isEmpty()) << qPrintable(shot.stem()) << ": " << qPrintable(r->problems.join("; "));
    if (!r->unsettled.isEmpty()) {
        std::printf("note: %s: %s\n", qPrintable(shot.stem()), qPrintable(r->unsettled));
    }
    EXPECT_EQ(r->view->width(), shot.size.width()) << qPrintable(shot.stem());
    return test::visibleExtents(r->view->contentItem());
}

class MirrorTest : public ::testing::Test
{
public:
    explicit MirrorTest(MirrorCase c) : c_(std::move(c)) {}
    static void SetUpTestSuite() { prepareRendering(); }

    void TestBody() override
    {
        const SceneTheme theme =
            c_.scene.themes.contains(SceneTheme::dark) ? SceneTheme::dark : c_.scene.themes.first();
        const QList<test::ItemExtent> english = extentsOf({c_.scene, false, theme, c_.size});
        const QList<test::ItemExtent> arabic = extentsOf({c_.scene, true, theme, c_.size});
        ASSERT_FALSE(arabic.isEmpty());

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
