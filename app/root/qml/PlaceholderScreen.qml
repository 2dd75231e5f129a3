import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root

// A screen not built yet: its title and its route.
Item {
    id: screen
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    readonly property var texts: screen.app ? screen.app.texts : ({})
    AppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.entry.screen || ""
        backLabel: screen.texts.back || ""
        backHandler: screen.entry.detail === true ? function() { screen.app.router.pop() } : null
    }
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.margins: 24
        anchors.topMargin: 8
        spacing: 8
        AppText {
            Layout.fillWidth: true
            text: "\u2066" + (screen.entry.location || "") + "\u2069"
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
        }
        AppText {
            Layout.fillWidth: true
            text: screen.texts.comingSoon || ""
            textStyle: Theme.text.caption
            color: Theme.colors.textMuted
        }
    }
}
