// The shared components load and behave as the screens rely on.
#include "app/frame/views/messenger.h"
#include "app/frame/views/theme.h"
#include "tests/support/async_test.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>

#include <QQuickItem>

using korvane::test::createQml;

namespace {

class ComponentsTest : public ::testing::Test
{
protected:
    QQmlEngine engine;
};

TEST_F(ComponentsTest, EverySharedComponentLoads)
{
    const char* components[] = {
        "AppText {}", "AppButton { label: \"x\" }", "AppCard {}", "BorderedPanel {}", "SectionHeader {}",
        "CardSectionHeader {}", "CardSheetCaption {}", "DropInNotice {}", "CenteredIconMessage {}",
        "DetailSection {}", "VisitRow {}", "SettingsTile {}", "SettingsSwitchTile {}", "ChoiceChipBar {}",
        "PlanAudienceChip {}", "PlanNameWithAudience {}", "NavigationTile {}", "MemberAvatar {}", "BrandLogo {}",
        "SkeletonBox {}", "SkeletonListRow {}", "PhotoBackdrop {}", "AppTextField {}", "PhoneField {}",
        "PromptSheet {}", "NarrowPageFrame {}", "FadeThroughStack {}", "DetailPage {}", "BrandMarkPainter {}",
        "AppIcon {}", "Spinner {}", "AppSwitch {}"};
    for (const char* c : components) {
        QString errors;
        auto obj = createQml(engine, QByteArray("import QtQuick\nimport Korvane.Frame\nItem { ") + c + " }", &errors);
        EXPECT_TRUE(obj) << c << ": " << errors.toStdString();
    }
}

}  // namespace
