import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// A round icon-only button; its tooltip is also what assistive technology reads.
T.AbstractButton {
    id: root
    property string iconName
    property string tooltip
    property color color: Theme.colors.text
    property var handler: null
    implicitWidth: 44
    implicitHeight: 44
    enabled: handler !== null
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    // Holds a function: Qt 6.4 has no function-typed property for qmllint to check.
    onClicked: if (handler) handler() // qmllint disable type
    T.ToolTip.visible: hovered && tooltip !== ""
    T.ToolTip.text: tooltip
    T.ToolTip.delay: 600
    background: Rectangle {
        radius: width / 2
        color: root.color
        opacity: root.pressed ? 0.12 : root.hovered || root.visualFocus ? 0.08 : 0
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 24; height: 24
            name: root.iconName
            color: root.enabled ? root.color : Theme.colors.textDisabled
        }
    }
}
