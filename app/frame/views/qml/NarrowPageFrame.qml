import QtQuick
import Korvane.Frame

// Keeps a page at phone width on wide windows: centred, at most 520 wide, on
// the page background. Inactive, the page takes the full width.
Rectangle {
    id: frame
    default property alias page: holder.data
    property bool active: true
    color: Theme.colors.background
    Item {
        id: holder
        width: frame.active ? Ui.narrowWidth(frame.width) : frame.width
        height: frame.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
