import QtQuick
import Korvane.Frame

// Shows the messenger's snack bar, floating at the bottom, centred on the content
// area (beside the side menu) when one is given, else on the window.
Item {
    id: host
    property Item area: null
    anchors.fill: parent
    // Re-read on every resize of either item: the area moves only with the window.
    readonly property real areaX: area ? (host.width, area.width, area.mapToItem(host, 0, 0).x) : 0
    readonly property real areaWidth: area ? area.width : width
    Rectangle {
        id: bar
        visible: opacity > 0
        opacity: Messenger.snackVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.motion } }
        x: host.areaX + (host.areaWidth - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(host.areaWidth - 32, Math.max(280, snack.implicitWidth + 32))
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
