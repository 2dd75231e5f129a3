import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One notification: icon, title, body and time; unread rows are tinted, bold and dotted.
T.AbstractButton {
    id: tile
    required property var item
    readonly property bool unread: tile.item.unread === true
    objectName: tile.item.key || ""
    implicitHeight: row.implicitHeight + 24
    Accessible.role: Accessible.Button
    Accessible.name: tile.item.title || ""

    background: Rectangle {
        color: tile.unread ? Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.12)
                           : "transparent"
        Rectangle {
            anchors.fill: parent
            color: Theme.colors.text
            opacity: tile.pressed ? 0.08 : tile.hovered ? 0.04 : 0
        }
    }
    contentItem: Item { // qmllint disable deferred-property-id
        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 16
            AppIcon {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: tile.item.iconName || "notifications"
                color: tile.unread ? Theme.colors.primary : Theme.colors.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    Layout.fillWidth: true
                    text: tile.item.title || ""
                    textStyle: tile.unread ? Theme.weighted(Theme.text.subtitle, 700) : Theme.text.subtitle
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                AppText {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: tile.item.body || ""
                    textStyle: Theme.text.body
                    color: Theme.colors.textSecondary
                }
                AppText {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    text: tile.item.time || ""
                    textStyle: Theme.text.caption
                    color: Theme.colors.textMuted
                }
            }
            Rectangle {
                visible: tile.unread
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                radius: 4
                color: Theme.colors.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: tile.item.unreadLabel || ""
            }
        }
    }
}
