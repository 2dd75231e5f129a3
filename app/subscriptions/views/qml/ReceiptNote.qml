import QtQuick
import Korvane.Frame

// A text in its colour on a 12 % tint of that colour.
Rectangle {
    id: root
    property string text
    property color tone: Theme.colors.textSecondary
    implicitHeight: label.implicitHeight + 24
    radius: 10
    color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.12)

    AppText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        text: root.text
        color: root.tone
    }
}
