import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The support channels of the session, each opening its app.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    ContactController { id: ctl; app: screen.app }
    property alias contact: ctl

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: ctl.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: content.implicitHeight + 32
        T.ScrollBar.vertical: T.ScrollBar {}

        ColumnLayout {
            id: content
            y: 16
            width: flick.width
            spacing: 8
            AppText {
                objectName: "contact-intro"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: ctl.intro
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: ctl.channels
                delegate: SettingsTile {
                    id: row
                    required property var modelData
                    objectName: "contact-" + row.modelData.key
                    Layout.fillWidth: true
                    iconName: row.modelData.icon
                    title: row.modelData.label
                    subtitle: row.modelData.value
                    handler: function() { ctl.openChannel(row.modelData.key) }
                    trailing: Component {
                        AppIcon { name: "open-in-new"; implicitWidth: 20; implicitHeight: 20; color: Theme.colors.textMuted }
                    }
                }
            }
        }
    }
}
