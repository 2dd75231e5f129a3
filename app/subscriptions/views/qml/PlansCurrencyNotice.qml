import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The notice above the plans after the gym's currency changed; nothing when none is pending.
Item {
    id: notice
    objectName: "plans-currency-notice"
    property string text
    property string closeLabel
    signal dismissRequested()
    implicitHeight: text === "" ? 0 : box.implicitHeight
    visible: text !== ""
    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: row.implicitHeight + 16
        radius: 10
        color: Qt.rgba(Theme.colors.warning.r, Theme.colors.warning.g, Theme.colors.warning.b, 0.12)
        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 8
            AppIcon { name: "currency-exchange"; color: Theme.colors.warning; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
            AppText {
                Layout.fillWidth: true
                text: notice.text
                color: Theme.colors.warning
                wrapMode: Text.WordWrap
            }
            IconButton {
                objectName: "plans-currency-notice-dismiss"
                iconName: "close"
                color: Theme.colors.warning
                tooltip: notice.closeLabel
                handler: function() { notice.dismissRequested() }
            }
        }
    }
}
