import QtQuick
import Korvane.Frame

// The gym logo in a small circle, or the first letter of the gym's name without one.
Rectangle {
    id: root
    property string source
    property string monogram
    // A logo keeps its own direction.
    property bool keepsDirection: true
    implicitWidth: 44
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    color: Theme.colors.surface
    border.width: 1
    border.color: Theme.colors.border
    Image {
        visible: root.source !== ""
        anchors.centerIn: parent
        // The largest square inside the circle.
        width: Math.floor(parent.width * 0.7)
        height: width
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.source
    }
    AppText {
        visible: root.source === ""
        anchors.centerIn: parent
        text: root.monogram
        textStyle: Theme.text.title
    }
}
