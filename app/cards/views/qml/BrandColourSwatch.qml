import QtQuick

// The plain filled circle of a colour.
Rectangle {
    property string colour: "#E61E32"
    implicitWidth: 28
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    color: colour
}
