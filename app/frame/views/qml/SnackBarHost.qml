import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import Korvane.Frame

// Shows the messenger's snack bar, floating at the bottom, centred on the content
// area (beside the side menu) when one is given, else on the window. It stands over
// open sheets, and rises above whatever is marked `SnackBar.keepClear` (a page's bottom
// buttons, a sheet) so that it never hides the button whose outcome it reports. A bar
// may carry a bold title above its text and an action button at its end.
Item {
    id: host
    property Item area: null
    anchors.fill: parent
    readonly property Item overlayItem: C.Overlay.overlay
    // Re-read on every resize of either item: the area moves only with the window.
    readonly property real areaX: area && overlayItem ? (host.width, area.width, area.mapToItem(overlayItem, 0, 0).x) : 0
    readonly property real areaWidth: area ? area.width : width
    readonly property bool hasAction: Messenger.snackActionLabel !== ""
    property real lift: 24
    Behavior on lift { NumberAnimation { duration: Theme.motion } }

    SnackBar { id: placement }
    function place() {
        if (bar.parent) host.lift = placement.bottomOffset(bar.parent, bar.x, bar.width, bar.height, 24)
    }
    Connections {
        target: Messenger
        function onSnackChanged() { placeSoon.restart() }
    }
    // Once the bar's new text has set its size.
    Timer { id: placeSoon; interval: 0; onTriggered: host.place() }
    // Pages change and sheets open under a shown bar: it follows them.
    Timer {
        interval: 150
        repeat: true
        running: bar.visible
        onTriggered: host.place()
    }

    T.Popup {
        id: bar
        parent: host.overlayItem
        z: 1000
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        padding: 0
        visible: Messenger.snackVisible
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.motion } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.motion } }
        x: host.areaX + (host.areaWidth - width) / 2
        y: (parent ? parent.height : host.height) - height - host.lift
        width: Math.min(host.areaWidth - 32,
                        Math.max(280, Math.max(title.implicitWidth, snack.implicitWidth) + (host.hasAction ? action.implicitWidth + 16 : 0) + 32))
        height: Math.max(texts.implicitHeight, host.hasAction ? action.implicitHeight : 0) + 28
        onWidthChanged: placeSoon.restart()
        onHeightChanged: placeSoon.restart()
        background: Rectangle {
            objectName: "snack-bar"
            radius: 10
            color: Theme.colors.primary
        }
        contentItem: Item { // qmllint disable deferred-property-id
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
                    objectName: "snack-text"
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
}
