import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root

Item {
    id: screen
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    readonly property var texts: screen.app ? screen.app.texts : ({})
    CenteredIconMessage {
        anchors.fill: parent
        iconName: "info"
        message: (screen.texts.pageNotFound || "") + "\n" + (screen.entry.error || "")
    }
}
