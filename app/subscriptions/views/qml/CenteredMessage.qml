import QtQuick
import Korvane.Frame

// A message in the middle of the page, 32 px clear of every edge.
Item {
    id: root
    property string message
    AppText {
        anchors.fill: parent
        anchors.margins: 32
        text: root.message
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.colors.textSecondary
    }
}
