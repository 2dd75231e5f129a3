import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A read-only help page: its app bar with the back action and a scrolling column.
Item {
    id: page
    property var app
    property string title
    property real spacing: 0
    property real margin: 0
    default property alias content: column.data

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        scrolledUnder: !flick.atYBeginning
        title: page.title
        backHandler: function() { if (page.app) page.app.router.pop() }
    }
    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight + 2 * page.margin
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: column
            x: page.margin
            y: page.margin
            width: flick.width - 2 * page.margin
            spacing: page.spacing
        }
    }
}
