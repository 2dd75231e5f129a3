import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import QtQuick.Layouts
import Korvane.Frame

// The confirmation before a full re-sync: "Cancel" (filled) closes with nothing,
// "Re-sync" accepts.
T.Popup {
    id: sheet
    property var texts: ({})
    signal accepted()

    parent: C.Overlay.overlay
    modal: true
    dim: true
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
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
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
    }
    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: sheet.texts.title || ""
            color: Theme.colors.heading
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: sheet.texts.body || ""
            color: Theme.colors.textSecondary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppButton {
            Layout.fillWidth: true
            label: sheet.texts.cancel || ""
            filled: true
            handler: function() { sheet.close() }
        }
        AppButton {
            Layout.fillWidth: true
            label: sheet.texts.confirm || ""
            filled: false
            handler: function() { sheet.close(); sheet.accepted() }
        }
    }
}
