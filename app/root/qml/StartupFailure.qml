import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Shown instead of the app when the local database cannot be opened.
Rectangle {
    id: failure
    objectName: "startup-failure"
    property string message
    color: Theme.colors.background
    MouseArea { anchors.fill: parent }
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 16
        // A layout sizes its items by their Layout properties, not by width and height.
        AppIcon {
            objectName: "startup-failure-icon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            name: "info"
            color: Theme.colors.danger
        }
        AppText {
            Layout.fillWidth: true
            text: failure.message
            textStyle: Theme.text.body
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
