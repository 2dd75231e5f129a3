import QtQuick
import Korvane.Frame

// A circular progress spinner.
Item {
    id: root
    property color color: "white"
    property real lineWidth: 2
    implicitWidth: 20; implicitHeight: 20
    SpinnerArc {
        anchors.fill: parent
        color: root.color
        lineWidth: root.lineWidth
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: root.visible }
    }
}
