import QtQuick
import Korvane.Frame

// A flat card: the fill colour, radius 24 and a 1 px border over the content.
Item {
    id: root
    default property alias content: inner.data
    property real padding: 16
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Theme.colors.fill
        Behavior on color { ColorAnimation { duration: Theme.motion } }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: root.padding
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.border
    }
}
