import QtQuick
import Korvane.Frame

// Shows the messenger's snack bar, floating at the bottom, centred on the content
// area (beside the side menu) when one is given, else on the window. A bar may carry a
// bold title above its text and an action button at its end.
Item {
    id: host
    property Item area: null
    anchors.fill: parent
    // Re-read on every resize of either item: the area moves only with the window.
    readonly property real areaX: area ? (host.width, area.width, area.mapToItem(host, 0, 0).x) : 0
    readonly property real areaWidth: area ? area.width : width
    readonly property bool hasAction: Messenger.snackActionLabel !== ""
    Rectangle {
        id: bar
        visible: opacity > 0
        opacity: Messenger.snackVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.motion } }
        x: host.areaX + (host.areaWidth - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(host.areaWidth - 32,
                        Math.max(280, Math.max(title.implicitWidth, snack.implicitWidth) + (host.hasAction ? action.implicitWidth + 16 : 0) + 32))
        height: Math.max(texts.implicitHeight, host.hasAction ? action.implicitHeight : 0) + 28
        radius: 10
        color: Theme.colors.primary
        clip: true
        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: host.hasAction ? action.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16; anchors.rightMargin: 16
            spacing: 2
            AppText {
                id: title
                objectName: "snack-title"
                width: parent.width
                visible: text !== ""
                text: Messenger.snackTitle
                textStyle: Theme.weighted(Theme.text.body, 700)
                color: Theme.colors.onPrimary
            }
            AppText {
                id: snack
                width: parent.width
                visible: text !== ""
                text: Messenger.snackText
                textStyle: Theme.text.body
                color: Theme.colors.onPrimary
                verticalAlignment: Text.AlignVCenter
            }
        }
        Rectangle {
            id: action
            objectName: "snack-action"
            visible: host.hasAction
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: actionLabel.implicitWidth + 24
            implicitHeight: 40
            width: visible ? implicitWidth : 0
            height: implicitHeight
            radius: height / 2
            color: tap.pressed || hover.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: Messenger.snackActionLabel
            AppText {
                id: actionLabel
                anchors.centerIn: parent
                singleLine: true
                text: Messenger.snackActionLabel
                textStyle: Theme.text.label
                color: Theme.colors.onPrimary
            }
            HoverHandler { id: hover }
            TapHandler {
                id: tap
                onTapped: Messenger.triggerSnackAction()
            }
        }
    }
}
