import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The app's button: filled (main action) or outlined; a spinner replaces the
// content while busy, and the button is disabled while busy or without action.
T.Button {
    id: root
    property string label
    property string iconName
    property bool busy: false
    property bool expand: false
    property bool filled: true
    property var handler: null

    readonly property var c: Theme.colors
    enabled: !busy && handler !== null
    Layout.fillWidth: expand
    width: expand && parent ? parent.width : implicitWidth
    implicitHeight: filled ? 52 : 44
    implicitWidth: Math.max(filled ? 52 : 44, contentItem.implicitWidth + leftPadding + rightPadding)
    leftPadding: filled ? 24 : 20
    rightPadding: leftPadding
    Accessible.name: root.label
    // A snack bar reporting on a button never hides it.
    SnackBar.keepClear: true
    // Holds a function: Qt 6.4 has no function-typed property for qmllint to check.
    onClicked: if (handler) handler() // qmllint disable type

    background: Rectangle {
        radius: height / 2
        color: root.filled ? (root.enabled ? root.c.primary : root.c.fill) : "transparent"
        border.width: root.filled ? 0 : 1
        border.color: root.c.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.filled ? root.c.onPrimary : root.c.text
            opacity: root.pressed ? 0.10 : root.hovered ? 0.08 : root.visualFocus ? 0.10 : 0
        }
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    // The label keeps measuring the button while the spinner stands in for it, so a
    // button sized by its label (in a row) keeps its size when it turns busy.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: Math.max(20, row.implicitWidth)
        implicitHeight: Math.max(20, row.implicitHeight)
        T.BusyIndicator {
            anchors.centerIn: parent
            visible: root.busy
            running: root.busy
            width: 20; height: 20
            contentItem: Spinner { color: root.filled ? root.c.onPrimary : root.c.text; lineWidth: 2 }
        }
        RowLayout {
            id: row
            visible: !root.busy
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            AppIcon {
                visible: root.iconName !== ""
                // The button's own reading of the direction: an arrow points the way the
                // words read.
                layoutMirrored: root.mirrored
                name: root.iconName
                implicitWidth: 20; implicitHeight: 20
                color: labelText.color
            }
            AppText {
                id: labelText
                Layout.fillWidth: true
                // Only a button whose width is set from outside wraps its label; one sized
                // by its content would otherwise shrink with its own label.
                Layout.maximumWidth: root.expand ? root.availableWidth - (root.iconName !== "" ? 28 : 0)
                                                 : Infinity
                text: root.label
                textStyle: Theme.text.label
                // Even leading, but long labels still wrap inside the button.
                singleLine: true
                wrapMode: Text.Wrap
                color: root.filled ? (root.enabled ? root.c.onPrimary : root.c.textDisabled)
                                   : (root.enabled ? root.c.text : root.c.textDisabled)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideNone
            }
        }
    }
}
