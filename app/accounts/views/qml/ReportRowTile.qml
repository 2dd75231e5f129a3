import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One report row: avatar, name, one or two lines under it, a text at the end. It can be
// tapped only when it has a route.
T.ItemDelegate {
    id: root
    property var row: ({})
    signal opened(string route)
    readonly property bool tappable: root.row.tappable === true
    function tone(role, fallback) {
        switch (role) {
        case "warning": return Theme.colors.warning
        case "info": return Theme.colors.info
        case "success": return Theme.colors.success
        case "danger": return Theme.colors.danger
        }
        return fallback
    }
    enabled: root.tappable
    hoverEnabled: root.tappable
    implicitHeight: Math.max(72, implicitContentHeight + 16)
    leftPadding: 16; rightPadding: 16
    onClicked: root.opened(root.row.route || "")
    background: Rectangle { color: root.pressed ? Theme.alpha(Theme.colors.text, 0.08) : root.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
    contentItem: RowLayout {
        spacing: 16
        MemberAvatar {
            visible: (root.row.avatarId || "") !== ""
            memberId: root.row.avatarId || ""
            name: root.row.avatarName || ""
            size: 40
            Layout.alignment: Qt.AlignVCenter
        }
        Rectangle {
            visible: (root.row.avatarId || "") === ""
            implicitWidth: 40; implicitHeight: 40
            radius: 20
            color: Theme.colors.fill
            AppIcon { anchors.centerIn: parent; name: "person"; implicitWidth: 20; implicitHeight: 20; color: Theme.colors.textSecondary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: root.row.title || ""
                textStyle: Theme.text.body
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppText {
                Layout.fillWidth: true
                visible: text !== ""
                text: root.row.subtitle || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                wrapMode: Text.Wrap
            }
            RowLayout {
                visible: (root.row.detail || "") !== ""
                Layout.fillWidth: true
                spacing: 4
                AppIcon {
                    visible: (root.row.detailIcon || "") !== ""
                    name: root.row.detailIcon || ""
                    implicitWidth: 14; implicitHeight: 14
                    color: root.tone(root.row.detailColor, Theme.colors.textSecondary)
                }
                AppText {
                    Layout.fillWidth: true
                    text: root.row.detail || ""
                    textStyle: Theme.text.caption
                    color: root.tone(root.row.detailColor, Theme.colors.textSecondary)
                    wrapMode: Text.Wrap
                }
            }
        }
        AppText {
            visible: text !== ""
            Layout.maximumWidth: 120
            horizontalAlignment: Text.AlignRight
            text: root.row.trailing || ""
            textStyle: Theme.text.caption
            color: root.tone(root.row.trailingColor, Theme.colors.textSecondary)
            wrapMode: Text.Wrap
        }
    }
}
