import QtQuick
import Korvane.Frame

// Keeps a page at phone width on wide windows: centred, at most 520 wide, on
// the page background.
Rectangle {
    id: frame
    default property alias page: holder.data
    color: Theme.colors.background
    Item {
        id: holder
        width: Ui.narrowWidth(frame.width)
        height: frame.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
