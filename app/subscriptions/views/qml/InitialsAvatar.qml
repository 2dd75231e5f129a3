import QtQuick
import Korvane.Frame

// A 44 px circle with one bold character: the first user-perceived character of a
// name, worked out by the controller (a grapheme cluster, not a code unit).
Item {
    id: root
    property string initial
    property string name
    implicitWidth: 44
    implicitHeight: 44
    Accessible.role: Accessible.Graphic
    Accessible.name: root.name

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.colors.fill
        border.width: 1
        border.color: Theme.colors.border
    }
    AppText {
        anchors.centerIn: parent
        text: root.initial
        textStyle: Theme.weighted(Theme.text.title, 700)
        singleLine: true
        horizontalAlignment: Text.AlignHCenter
        Accessible.ignored: true
    }
}
