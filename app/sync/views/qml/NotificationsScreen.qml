import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Sync

// The gym's notifications: the saved rows, older pages on demand, pull to refresh.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    NotificationsController {
        id: ctl
        app: screen.app
        onPushRequested: function(location) { if (screen.app) screen.app.router.push(location) }
    }
    property alias notifications: ctl
    readonly property var t: ctl.texts

    // A tile inside a holder: a search by object name reaches it there.
    component NotificationRow: ColumnLayout {
        id: holder
        required property var modelData
        signal chosen(var id)
        Layout.fillWidth: true
        // The page's side margins, as its other lists.
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 0
        NotificationTile {
            Layout.fillWidth: true
            item: holder.modelData
            onClicked: holder.chosen(holder.modelData.id)
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.colors.border }
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
        AppButton {
            objectName: "notifications-read-all"
            visible: ctl.canMarkAllRead
            filled: false
            iconName: "done-all"
            label: screen.t.markAllRead || ""
            handler: function() { ctl.markAllRead() }
        }
        IconButton {
            objectName: "notifications-preferences"
            visible: ctl.showPreferences
            iconName: "settings"
            tooltip: screen.t.preferences || ""
            handler: function() { ctl.openPreferences() }
        }
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: caption.visible ? caption.top : parent.bottom
        clip: true
        contentHeight: Math.max(content.implicitHeight, height + 1)
        boundsBehavior: Flickable.DragOverBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        // Pulled down far enough from the top: refresh.
        onDragEnded: if (contentY < -64) ctl.reload()

        ColumnLayout {
            id: content
            width: flick.width
            spacing: 0
            ColumnLayout {
                visible: ctl.body === "loading"
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Repeater { model: 3; SkeletonListRow { Layout.fillWidth: true } }
            }
            AppText {
                visible: ctl.body === "failure"
                Layout.fillWidth: true
                Layout.margins: 32
                Layout.topMargin: Math.max(32, flick.height / 2 - 40)
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.failure || ""
                color: Theme.colors.textSecondary
            }
            ColumnLayout {
                objectName: "notifications-empty"
                visible: ctl.body === "empty"
                Layout.fillWidth: true
                Layout.margins: 32
                Layout.topMargin: Math.max(32, flick.height / 2 - 100)
                spacing: 12
                AppIcon {
                    name: "notifications"
                    color: Theme.colors.textSecondary
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    Layout.alignment: Qt.AlignHCenter
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.t.emptyTitle || ""
                    textStyle: Theme.text.title
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.t.emptyBody || ""
                    color: Theme.colors.textSecondary
                }
            }
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
            // qmllint disable unqualified
            Repeater {
                model: ctl.body === "list" ? ctl.rows : []
                delegate: NotificationRow { onChosen: function(id) { ctl.openItem(id) } }
            }
            // qmllint enable unqualified
            AppButton {
                objectName: "notifications-show-more"
                visible: ctl.body === "list" && ctl.showMore
                Layout.fillWidth: true
                Layout.margins: 16
                filled: false
                busy: ctl.loadingMore
                label: screen.t.showMore || ""
                handler: function() { ctl.loadMore() }
            }
        }
    }

    RowLayout {
        id: caption
        objectName: "notifications-offline-caption"
        visible: ctl.showCaption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: Math.max(40, captionText.implicitHeight + 16)
        spacing: 8
        AppIcon {
            name: "cloud-off"
            color: Theme.colors.textMuted
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        AppText {
            id: captionText
            Layout.fillWidth: true
            text: screen.t.caption || ""
            textStyle: Theme.text.caption
            color: Theme.colors.textMuted
        }
    }
}
