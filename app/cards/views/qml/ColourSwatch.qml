import QtQuick
import Korvane.Frame
import Korvane.Cards

// One preset colour to tap: its circle inside a ring, thick in the ink colour when chosen.
Item {
    id: root
    property string colour
    property bool selected: false
    property string label
    signal picked()
    implicitWidth: 40
    implicitHeight: 40
    Accessible.role: Accessible.RadioButton
    Accessible.name: root.label
    Accessible.checkable: true
    Accessible.checked: root.selected
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: root.selected ? 3 : 1
        border.color: root.selected ? Theme.colors.text : Theme.colors.border
    }
    BrandColourSwatch {
        anchors.centerIn: parent
        colour: root.colour
    }
    TapHandler { onTapped: root.picked() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
