import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// The app's switch; "on" puts the knob at the end side (left in Arabic).
T.Switch {
    id: root
    // The content is empty: without this a row would give the switch only its padding
    // and the track would stick out past the row's end.
    implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding
    indicator: Rectangle {
        implicitWidth: 48; implicitHeight: 28
        x: root.mirrored ? root.width - width - root.rightPadding : root.leftPadding
        y: parent.height / 2 - height / 2
        radius: height / 2
        color: root.checked ? Theme.colors.primary : Theme.colors.fill
        border.width: 1
        border.color: Theme.colors.border
        Rectangle {
            width: 20; height: 20; radius: 10
            y: 4
            x: root.checked !== root.mirrored ? parent.width - width - 4 : 4
            color: root.checked ? Theme.colors.onPrimary : Theme.colors.textMuted
            Behavior on x { NumberAnimation { duration: Theme.motion } }
        }
    }
    contentItem: Item {}
}
