import QtQuick
import Korvane.Frame
import Korvane.Accounts

// A report page: its app bar and its report section. A tapped row opens its member.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    property alias pageName: controller.page
    property alias header: section.header
    property alias controller: controller
    ReportPageController { id: controller; app: screen.app }

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: controller.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    ReportSection {
        id: section
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        page: controller
        onRowOpened: function(route) { if (route !== "" && screen.app) screen.app.router.push(route) }
    }
}
