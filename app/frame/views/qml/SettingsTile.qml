import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A settings row: icon, title, optional subtitle, and a trailing view or a
// chevron toward the end side when it can be tapped.
T.ItemDelegate {
    id: root
    property string iconName
    property string title
    property string subtitle
    property Component trailing: null
    property var handler: null
    implicitHeight: Math.max(64, implicitContentHeight + 16)
    leftPadding: 16; rightPadding: 16
    // Holds a function: Qt 6.4 has no function-typed property for qmllint to check.
    onClicked: if (handler) handler() // qmllint disable type
    background: Rectangle { color: root.pressed ? Theme.alpha(Theme.colors.text, 0.08) : root.hovered && root.handler ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
    contentItem: RowLayout {
        spacing: 16
        AppIcon { name: root.iconName; implicitWidth: 20; implicitHeight: 20; color: Theme.colors.textSecondary; visible: root.iconName !== "" }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText { Layout.fillWidth: true; text: root.title; textStyle: Theme.text.body }
            AppText { Layout.fillWidth: true; visible: root.subtitle !== ""; text: root.subtitle; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
        }
        Loader { active: root.trailing !== null; sourceComponent: root.trailing; visible: active }
        AppIcon {
            visible: root.trailing === null && root.handler !== null
            name: "chevron"
            implicitWidth: 20; implicitHeight: 20
            color: Theme.colors.textMuted
        }
    }
}
