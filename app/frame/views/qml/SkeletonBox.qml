import QtQuick
import Korvane.Frame

// A pulsing placeholder while data loads; still at half opacity when motion is reduced.
Rectangle {
    id: root
    property real boxWidth: -1
    property real boxHeight: 16
    property real boxRadius: 10
    width: boxWidth >= 0 ? boxWidth : (parent ? parent.width : 0)
    height: boxHeight
    radius: boxRadius
    color: Theme.colors.fill
    opacity: 0.5
    Accessible.ignored: true
    SequentialAnimation {
        id: pulse
        running: !Theme.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "opacity"; to: 1.0; duration: 900 }
        NumberAnimation { target: root; property: "opacity"; to: 0.5; duration: 900 }
    }
}
