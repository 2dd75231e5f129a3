import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// A date picker's month arrow: the chevron points to the start side for the previous
// month and to the end side for the next one, in both reading directions.
T.AbstractButton {
    id: arrow
    property bool towardsStart: false
    property string tooltip
    implicitWidth: 44
    implicitHeight: 44
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    T.ToolTip.visible: hovered && tooltip !== ""
    T.ToolTip.text: tooltip
    T.ToolTip.delay: 600
    background: Rectangle {
        radius: width / 2
        color: Theme.colors.text
        opacity: arrow.pressed ? 0.12 : arrow.hovered || arrow.visualFocus ? 0.08 : 0
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 24; height: 24
            name: "chevron"
            // The chevron points to the end side and turns with the layout; the
            // arrow towards the start is the same chevron turned round.
            rotation: arrow.towardsStart ? 180 : 0
            color: arrow.enabled ? Theme.colors.text : Theme.colors.textDisabled
        }
    }
}
