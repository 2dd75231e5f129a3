import QtQuick
import QtQuick.Controls.Basic
import Korvane.Frame

// An icon above a message, centred in a scrolling area.
Flickable {
    id: root
    property string iconName
    property string message
    contentHeight: Math.max(height, column.implicitHeight)
    Column {
        id: column
        width: root.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        AppIcon { name: root.iconName; width: 48; height: 48; color: Theme.colors.textMuted; anchors.horizontalCenter: parent.horizontalCenter }
        AppText {
            width: parent.width
            text: root.message
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
