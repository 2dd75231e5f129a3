import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root

Item {
    id: screen
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    CenteredIconMessage {
        anchors.fill: parent
        iconName: "info"
        message: (screen.app ? screen.app.texts.pageNotFound : "") + "\n" + (screen.entry.error || "")
    }
}
