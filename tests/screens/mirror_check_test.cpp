// The mirror check on a small window: what it flags, what it lets pass for texts of
// other widths, and the items that keep their direction.
#include "tests/screens/mirror_check.h"
#include "app/root/screens/scene_renderer.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace korvane;

namespace {

// Each item is laid out as a screen might, once mirrored in Arabic: texts and chips
// differ in width between the languages.
const QByteArray fixture = R"(
import QtQuick
Item {
    id: root
    property bool rtl: false
    width: 400; height: 300
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    function words(en, ar) { return rtl ? ar : en }

    Text { objectName: "pinned"; x: 10; y: 0; text: root.words("Name", "Full name here") }
    Text { objectName: "anchored"; anchors.left: parent.left; anchors.leftMargin: 10; y: 20; text: root.words("Name", "Full name here") }
    Row {
        objectName: "chips"
        anchors.right: parent.right; y: 40; spacing: 8
        Repeater {
            model: [["All", "Everyone here"], ["Active", "On"], ["Expired", "Over and done"]]
            Rectangle {
                required property var modelData
                width: label.implicitWidth + 16; height: 20
                Text { id: label; anchors.centerIn: parent; text: root.rtl ? modelData[1] : modelData[0] }
            }
        }
    }
    ListView {
        objectName: "filters"
        anchors.left: parent.left; anchors.right: parent.right; y: 60; height: 20
        orientation: ListView.Horizontal; spacing: 8
        model: [["Men", "Men of the gym"], ["Women", "W"], ["Not set", "Nobody said"], ["Guests", "G"]]
        delegate: Rectangle {
            width: chip.implicitWidth + 16; height: 20
            Text { id: chip; anchors.centerIn: parent; text: root.rtl ? modelData[1] : modelData[0] }
        }
    }
    Item {
        objectName: "number"
        anchors.left: parent.left; anchors.right: parent.right; y: 90; height: 20
        LayoutMirroring.enabled: false
        Text { x: 0; text: "+963 944 123 456" }
    }
    Rectangle {
        objectName: "logo"
        property bool keepsDirection: true
        x: 5; y: 120; width: 30; height: 30
        Rectangle { x: 2; width: 10; height: 10 }
    }
    Item { objectName: "spacer"; x: 3; y: 160; width: 1; height: 40 }
    Rectangle { objectName: "hidden"; x: 3; y: 200; width: 20; height: 20; opacity: 0 }
}
)";

struct Window {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    explicit Window(bool rtl)
    {
        QQmlComponent component(&engine);
        component.setData(fixture, QUrl(QStringLiteral("qrc:/mirror/Fixture.qml")));
        root.reset(component.createWithInitialProperties({{QStringLiteral("rtl"), rtl}}));
        EXPECT_TRUE(root) << qPrintable(component.errorString());
        window.resize(400, 300);
        if (auto* item = qobject_cast<QQuickItem*>(root.get())) item->setParentItem(window.contentItem());
        window.show();
        root::screens::spin(50);
    }
};

TEST(MirrorCheckTest, FlagsWhatStaysInPlaceAndPassesWhatMirrors)
{
    Window en(false);
    Window ar(true);
    const QList<test::ItemExtent> english = test::visibleExtents(en.window.contentItem());
    const QList<test::ItemExtent> arabic = test::visibleExtents(ar.window.contentItem());
    const QStringList failures = test::mirrorFailures(QStringLiteral("fixture"), english, arabic, 400);

    ASSERT_EQ(failures.size(), 1) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(
        failures[0].startsWith(QStringLiteral("fixture: QQuickText \"pinned\" text \"Name\" / \"Full name here\": "
                                              "en [10, ")))
        << qPrintable(failures[0]);

    // Items that keep their direction are not walked at all, nor is what draws nothing.
    QStringList arabicNames;
    for (const test::ItemExtent& e : arabic) arabicNames << e.objectName;
    for (const char* name : {"number", "logo", "spacer", "hidden"}) {
        EXPECT_FALSE(arabicNames.contains(QLatin1String(name))) << name;
    }
    EXPECT_TRUE(arabicNames.contains(QStringLiteral("chips")));
    EXPECT_TRUE(arabicNames.contains(QStringLiteral("filters")));
}

TEST(MirrorCheckTest, AnItemPinnedInBothLayoutsFailsWithItsTwoExtents)
{
    Window en(false);
    Window ar(false);  // "Arabic" left as it is: every item that is not centred stays put
    const QStringList failures =
        test::mirrorFailures(QStringLiteral("unmirrored"), test::visibleExtents(en.window.contentItem()),
                             test::visibleExtents(ar.window.contentItem()), 400);
    QStringList named;
    for (const QString& f : failures) {
        if (f.contains(QStringLiteral("\"anchored\""))) named << f;
    }
    ASSERT_EQ(named.size(), 1) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(named[0].contains(QStringLiteral("en [10, ")) && named[0].contains(QStringLiteral("ar [10, ")))
        << qPrintable(named[0]);
    // The chips stay on the right instead of moving to the left: each one is named.
    EXPECT_GE(failures.filter(QStringLiteral("QQuickRectangle")).size(), 3) << qPrintable(failures.join('\n'));
}

}  // namespace
