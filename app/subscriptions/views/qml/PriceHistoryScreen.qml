import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions

// A plan's price changes as the server lists them; needs a connection.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    PriceHistoryController {
        id: history
        app: screen.app
        planId: screen.args.planId || 0
    }
    property alias history: history
    readonly property var t: history.texts

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: history.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Column {
            visible: history.body === "loading"
            width: parent.width
            topPadding: 8
            spacing: 8
            leftPadding: 16; rightPadding: 16
            Repeater { model: 2; SkeletonListRow { width: parent.width - 32 } }
        }
        ColumnLayout {
            objectName: "price-history-failure"
            visible: history.body === "failure"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            spacing: 0
            AppIcon { name: "cloud-off"; color: Theme.colors.textSecondary; Layout.preferredWidth: 48; Layout.preferredHeight: 48; Layout.alignment: Qt.AlignHCenter }
            Item { Layout.preferredHeight: 16 }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: history.failureText
                color: Theme.colors.textSecondary
            }
            Item { Layout.preferredHeight: 24 }
            AppButton {
                objectName: "price-history-retry"
                Layout.alignment: Qt.AlignHCenter
                iconName: "refresh"
                label: screen.t.tryAgain || ""
                handler: function() { history.retry() }
            }
        }
        AppText {
            visible: history.body === "empty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.t.unchanged || ""
            color: Theme.colors.textSecondary
        }
        ListView {
            objectName: "price-history-list"
            visible: history.body === "list"
            anchors.fill: parent
            clip: true
            model: history.rows
            T.ScrollBar.vertical: T.ScrollBar {}
            // qmllint disable unqualified
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 72
                Rectangle {
                    visible: row.index > 0
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: 1
                    color: Theme.colors.border
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16; anchors.rightMargin: 16
                    spacing: 16
                    AppIcon { name: "history"; color: Theme.colors.textSecondary; Layout.preferredWidth: 24; Layout.preferredHeight: 24 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 0
                            AppText { property bool keepsDirection: true; text: row.modelData.oldPrice; color: Theme.colors.textMuted }
                            AppIcon { name: "forward"; color: Theme.colors.textSecondary; Layout.preferredWidth: 16; Layout.preferredHeight: 16; Layout.leftMargin: 8; Layout.rightMargin: 8 }
                            AppText { property bool keepsDirection: true; text: row.modelData.newPrice }
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            singleLine: true
                            elide: Text.ElideRight
                            textStyle: Theme.text.caption
                            color: Theme.colors.textSecondary
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
