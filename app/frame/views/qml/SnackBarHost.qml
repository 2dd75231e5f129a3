import QtQuick
import Korvane.Frame

// Shows the messenger's snack bar, floating at the bottom.
Item {
    id: host
    anchors.fill: parent
    Rectangle {
        id: bar
        visible: opacity > 0
        opacity: Messenger.snackVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.motion } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, Math.max(280, snack.implicitWidth + 32))
        height: snack.implicitHeight + 28
        radius: 10
        color: Theme.colors.primary
        AppText {
            id: snack
            anchors.fill: parent
            anchors.margins: 14
            anchors.leftMargin: 16; anchors.rightMargin: 16
            text: Messenger.snackText
            textStyle: Theme.text.body
            color: Theme.colors.onPrimary
            verticalAlignment: Text.AlignVCenter
        }
    }
}
