import QtQuick
import Korvane.Frame
import Korvane.Sync

// The bell of the check-in screen's bar: the unread badge over the icon, the count in
// the tooltip, a press opens the notifications.
IconButton {
    id: bell
    property var app
    readonly property alias controller: ctl
    objectName: "notifications-bell"
    iconName: "notifications"
    tooltip: ctl.tooltip
    handler: function() { ctl.open() }

    NotificationsBellController {
        id: ctl
        app: bell.app
        onLocationRequested: function(location) { if (bell.app) bell.app.router.go(location) }
    }

    Rectangle {
        objectName: "notifications-badge"
        visible: ctl.badge !== ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 2
        height: 18
        width: Math.max(height, badgeText.implicitWidth + 8)
        radius: height / 2
        color: Theme.colors.danger
        AppText {
            id: badgeText
            anchors.centerIn: parent
            text: ctl.badge
            textStyle: Theme.text.caption
            color: Theme.colors.onPrimary
            singleLine: true
        }
    }
}
