import QtQuick
import Korvane.Frame

// A box with the fill colour, a 1 px border and radius 24 around its content.
Rectangle {
    id: panel
    default property alias content: inner.data
    property real padding: 16
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    radius: 24
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border
    Item { id: inner; anchors.fill: parent; anchors.margins: panel.padding }
}
