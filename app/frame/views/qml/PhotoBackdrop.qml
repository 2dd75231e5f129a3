import QtQuick
import Korvane.Frame

// A photo under a dark red tint, an optional red fade from the top, and the
// caller's gradient on top.
Item {
    id: root
    property string photo
    property Gradient gradient: null
    property bool redFade: false
    clip: true
    Image {
        anchors.fill: parent
        source: root.photo !== "" ? Theme.asset(root.photo) : ""
        fillMode: Image.PreserveAspectCrop
    }
    // From (-1, 0.4) to (1, -0.4): black mixed towards red at 20 % at t = 0.06 and 0.26, times 0.6.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(14 / 255, 2 / 255, 3 / 255, 0.5712) }
            GradientStop { position: 1.0; color: Qt.rgba(60 / 255, 8 / 255, 13 / 255, 0.4752) }
        }
        rotation: 0
    }
    Rectangle {
        visible: root.redFade
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        height: parent.height * 0.36
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(230 / 255, 30 / 255, 50 / 255, 0.45) }
            GradientStop { position: 1.0; color: Qt.rgba(22 / 255, 22 / 255, 22 / 255, 0.0) }
        }
    }
    Rectangle {
        visible: root.gradient !== null
        anchors.fill: parent
        gradient: root.gradient
    }
}
