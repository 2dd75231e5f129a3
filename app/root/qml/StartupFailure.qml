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
        AppIcon { Layout.alignment: Qt.AlignHCenter; name: "info"; width: 48; height: 48; color: Theme.colors.danger }
        AppText {
            Layout.fillWidth: true
            text: failure.message
            textStyle: Theme.text.body
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
