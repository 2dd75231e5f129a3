import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// Every licence registered with the app's licence registry.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    LicencesController { id: ctl; app: screen.app }
    property alias licences: ctl

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: ctl.title
        subtitle: ctl.version !== "" ? "korvane " + ctl.version : "korvane"
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }

    AppText {
        visible: ctl.loading
        anchors.centerIn: parent
        text: ctl.loadingText
        color: Theme.colors.textSecondary
    }

    ListView {
        id: list
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: ctl.entries
        spacing: 12
        header: Item { width: ListView.view ? ListView.view.width : 0; height: 12 }
        footer: Item { width: ListView.view ? ListView.view.width : 0; height: 12 }
        T.ScrollBar.vertical: T.ScrollBar {}
        delegate: AppCard {
            id: licence
            required property var modelData
            x: 16
            width: (ListView.view ? ListView.view.width : 32) - 32
            ColumnLayout {
                width: parent.width
                spacing: 8
                AppText { Layout.fillWidth: true; text: licence.modelData.packages; textStyle: Theme.text.label; wrapMode: Text.WordWrap }
                AppText {
                    property bool keepsDirection: true
                    Layout.fillWidth: true
                    text: licence.modelData.text
                    textStyle: Theme.text.caption
                    color: Theme.colors.textSecondary
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: false
                }
            }
        }
    }
}
