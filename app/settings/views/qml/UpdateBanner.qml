import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The strip above the pages while a newer version is available: download it or close
// the strip for three days. It folds open and closed from the top.
Item {
    id: banner
    property var app
    UpdateBannerController { id: ctl; app: banner.app }

    objectName: "update-banner"
    clip: true
    visible: height > 0
    implicitHeight: ctl.shown ? strip.implicitHeight : 0
    Behavior on implicitHeight { NumberAnimation { duration: Theme.motion; easing.type: Easing.OutCubic } }

    Rectangle {
        id: strip
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: Math.max(52, row.implicitHeight + 8)
        height: implicitHeight
        color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.12)
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.colors.border
        }
        RowLayout {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            AppIcon {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "system-update"
                color: Theme.colors.primary
            }
            AppText {
                objectName: "update-banner-text"
                Layout.fillWidth: true
                text: ctl.text
                singleLine: true
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "update-banner-download"
                filled: false
                label: ctl.downloadLabel
                handler: function() { ctl.download() }
            }
            IconButton {
                objectName: "update-banner-dismiss"
                iconName: "close"
                tooltip: ctl.closeLabel
                handler: function() { ctl.dismiss() }
            }
        }
    }
}
