import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// One figure: its label, with an optional icon, above its value; `tile` is
// {label, value, icon, color, emphasised}.
Rectangle {
    id: root
    property var tile: ({})
    readonly property bool tinted: root.tile.color === "danger"
    implicitHeight: column.implicitHeight + 32
    radius: 24
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: (root.tile.label || "") + " " + (root.tile.value || "")
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppIcon {
                visible: (root.tile.icon || "") !== ""
                name: root.tile.icon || ""
                implicitWidth: 16; implicitHeight: 16
                color: root.tinted ? Theme.colors.danger : Theme.colors.textSecondary
            }
            AppText {
                Layout.fillWidth: true
                text: root.tile.label || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                wrapMode: Text.WordWrap
            }
        }
        AppText {
            objectName: "stat-value"
            Layout.fillWidth: true
            singleLine: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            text: root.tile.value || ""
            textStyle: root.tile.emphasised ? Theme.text.displayLarge : Theme.text.headline
            color: root.tinted ? Theme.colors.danger : Theme.colors.heading
        }
    }
}
