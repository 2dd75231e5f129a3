import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// One staff account: its badge, name, phone with role and state, and the active switch.
T.AbstractButton {
    id: tile
    property var app
    property var user: ({})
    StaffMemberTileState { id: tileState; app: tile.app; user: tile.user }
    readonly property bool active: !!tile.user.isActive
    implicitHeight: 72
    leftPadding: 16
    rightPadding: 16
    background: Rectangle { color: Theme.colors.text; opacity: tile.hovered ? 0.04 : 0 }
    contentItem: RowLayout {
        spacing: 16
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.colors.fill
            AppIcon {
                anchors.centerIn: parent
                width: 22; height: 22
                name: tile.user.icon || "person"
                color: tile.active ? Theme.colors.text : Theme.colors.textMuted
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: tile.user.name || ""
                singleLine: true
                elide: Text.ElideRight
                color: tile.active ? Theme.colors.text : Theme.colors.textDisabled
            }
            AppText {
                Layout.fillWidth: true
                text: tile.user.subtitle || ""
                singleLine: true
                elide: Text.ElideRight
                textStyle: Theme.text.caption
                color: tile.active ? Theme.colors.success : Theme.colors.textMuted
            }
        }
        AppSwitch {
            objectName: "staff-active"
            // Room for the whole track: the switch draws it at its own end side.
            Layout.preferredWidth: implicitIndicatorWidth + leftPadding + rightPadding
            checked: tile.active
            enabled: !tileState.saving
            onToggled: tileState.setActiveNow(checked)
        }
    }
}
