import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One report row: avatar, name, one or two lines under it, a text at the end. It can be
// tapped only when it has a route.
T.ItemDelegate {
    id: root
    property string title
    property string subtitle
    property string detail  // a second line under the subtitle
    property string detailIcon
    property string detailColor
    property string trailing
    property string trailingColor
    property string avatarId  // empty: a plain person avatar
    property string avatarName
    property string route
    property bool tappable: false
    signal opened(string route)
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
    onClicked: root.opened(root.route)
    background: Rectangle { color: root.pressed ? Theme.alpha(Theme.colors.text, 0.08) : root.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
    contentItem: RowLayout {
        spacing: 16
        MemberAvatar {
            visible: root.avatarId !== ""
            memberId: root.avatarId
            name: root.avatarName
            size: 40
            Layout.alignment: Qt.AlignVCenter
        }
        Rectangle {
            visible: root.avatarId === ""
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
                text: root.title
                textStyle: Theme.text.body
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppText {
                Layout.fillWidth: true
                visible: text !== ""
                text: root.subtitle
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                wrapMode: Text.Wrap
            }
            RowLayout {
                visible: root.detail !== ""
                Layout.fillWidth: true
                spacing: 4
                AppIcon {
                    visible: root.detailIcon !== ""
                    name: root.detailIcon
                    implicitWidth: 14; implicitHeight: 14
                    color: root.tone(root.detailColor, Theme.colors.textSecondary)
                }
                AppText {
                    Layout.fillWidth: true
                    text: root.detail
                    textStyle: Theme.text.caption
                    color: root.tone(root.detailColor, Theme.colors.textSecondary)
                    wrapMode: Text.Wrap
                }
            }
        }
        AppText {
            visible: text !== ""
            Layout.maximumWidth: 120
            horizontalAlignment: Text.AlignRight
            text: root.trailing
            textStyle: Theme.text.caption
            color: root.tone(root.trailingColor, Theme.colors.textSecondary)
            wrapMode: Text.Wrap
        }
    }
}
