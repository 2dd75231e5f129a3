// A settings switch shows the value it is given: a tap asks for the change and the switch
// moves only when the value follows, so a refused save leaves it where it was.
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

namespace {

QQuickItem* switchIn(QQuickItem* item)
{
    if (item->inherits("QQuickSwitch")) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* hit = switchIn(child)) return hit;
    return nullptr;
}

TEST(SettingsSwitchTile, ATapAsksForTheChangeAndTheSwitchShowsTheValueItIsGiven)
{
    QQmlEngine engine;
    QString errors;
    auto root = korvane::test::createQml(engine, R"(import QtQuick
import QtQuick.Window
import Korvane.Frame
Window {
    width: 400; height: 80; visible: true
    property alias tile: tile
    property int asks: 0
    property bool asked: false
    SettingsSwitchTile {
        id: tile
        anchors.fill: parent
        title: "Sound"
        onToggled: function(on) { asks += 1; asked = on }
    }
})",
                                         &errors);
    ASSERT_TRUE(root) << errors.toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* tile = root->property("tile").value<QQuickItem*>();
    QQuickItem* toggle = switchIn(tile);
    ASSERT_TRUE(toggle);
    const auto tap = [&] {
        const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    };

    // Refused: the value stays false, and so does the switch.
    tap();
    EXPECT_EQ(root->property("asks").toInt(), 1);
    EXPECT_TRUE(root->property("asked").toBool());
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Saved: the value follows and the switch with it, also after a later tap.
    tile->setProperty("value", true);
    EXPECT_TRUE(toggle->property("checked").toBool());
    tap();
    EXPECT_EQ(root->property("asks").toInt(), 2);
    EXPECT_FALSE(root->property("asked").toBool());
    EXPECT_TRUE(toggle->property("checked").toBool());
    tile->setProperty("value", false);
    EXPECT_FALSE(toggle->property("checked").toBool());
}

}  // namespace
