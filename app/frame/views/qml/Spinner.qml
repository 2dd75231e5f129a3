import QtQuick
import QtQuick.Shapes

// A circular progress spinner.
Item {
    id: root
    property color color: "white"
    property real lineWidth: 2
    implicitWidth: 20; implicitHeight: 20
    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.width / 2 - root.lineWidth; radiusY: radiusX
                startAngle: 0; sweepAngle: 270
            }
        }
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: root.visible }
    }
}
