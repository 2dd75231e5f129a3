import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import Korvane.Frame

// A modal sheet rising from the bottom of the window, centred on wide windows and
// never taller than the window (its content scrolls inside). Escape, a press outside
// and the close button at its top end close it unless `dismissible` is false. Follows
// the window's direction.
T.Popup {
    id: sheet
    property bool dismissible: true
    property int maxWidth: 640
    // Where the window's keyboard focus goes back to once the sheet has closed.
    signal dismissed()

    parent: C.Overlay.overlay
    modal: true
    dim: true
    focus: true
    width: Math.min(parent ? parent.width : maxWidth, maxWidth)
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24
    closePolicy: dismissible ? T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside : T.Popup.NoAutoClose
    C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    onClosed: dismissed()
    // A desk has no drag gesture: the sheet shows how to leave it. It stands over the
    // sheet's content, at its top end corner.
    readonly property Item closeButton: IconButton {
        objectName: "sheet-close"
        parent: sheet.background ? sheet.background.parent : null
        z: 2
        visible: sheet.dismissible
        x: parent ? (LayoutMirroring.enabled ? 6 : parent.width - width - 6) : 0
        y: 6
        width: 36; height: 36
        iconName: "close"
        color: Theme.colors.textSecondary
        tooltip: FrameTexts.close
        handler: function() { sheet.close() }
    }
    enter: Transition {
        NumberAnimation {
            property: "y"
            from: sheet.parent ? sheet.parent.height : 0
            duration: Theme.motionDuration(320)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.3, 0, 0, 1, 1, 1]
        }
    }
    background: Rectangle {
        color: Theme.colors.surface
        // A snack bar shown while the sheet is open stands above it.
        SnackBar.keepClear: true
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
        Rectangle {
            width: 36; height: 4; radius: 2
            color: Theme.colors.textMuted
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
        }
    }
}
