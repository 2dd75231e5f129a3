import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The gym's staff accounts, the owner's left out; a row opens the password reset, the
// button adds an account. Pulling the list down loads it again.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    StaffScreenController { id: staff; app: screen.app }
    property alias staff: staff
    readonly property var t: staff.texts

    // A row inside a holder: a search by object name reaches it there.
    component StaffRow: Item {
        id: holder
        required property var modelData
        property var app
        signal chosen(var user)
        Layout.fillWidth: true
        implicitHeight: tile.height
        StaffMemberTile {
            id: tile
            objectName: "staff-tile-" + holder.modelData.id
            width: holder.width
            app: holder.app
            user: holder.modelData
            onClicked: holder.chosen(holder.modelData)
        }
    }

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        ColumnLayout {
            visible: staff.body === "loading"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: 8
            Repeater { model: 2; SkeletonListRow { Layout.fillWidth: true } }
        }
        AppText {
            objectName: "staff-failure"
            visible: staff.body === "failure"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 520)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: staff.failureText
            color: Theme.colors.textSecondary
        }
        Flickable {
            id: flick
            visible: staff.body === "list"
            anchors.fill: parent
            clip: true
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.DragOverBounds
            T.ScrollBar.vertical: T.ScrollBar {}
            // Pulled down past its top and let go: the list loads again.
            onDragEnded: if (contentY < -64 && !staff.refreshing) staff.refreshNow()
            ColumnLayout {
                id: list
                width: flick.width
                spacing: 0
                RowLayout {
                    objectName: "staff-offline"
                    visible: staff.offline
                    Layout.fillWidth: true
                    Layout.margins: 16
                    spacing: 8
                    AppIcon { name: "cloud-off"; color: Theme.colors.warning; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
                    AppText { Layout.fillWidth: true; text: screen.t.offline || ""; color: Theme.colors.warning; wrapMode: Text.WordWrap }
                }
                ColumnLayout {
                    objectName: "staff-empty"
                    visible: staff.rows.length === 0
                    Layout.fillWidth: true
                    Layout.topMargin: 48
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    spacing: 16
                    AppIcon { name: "people"; color: Theme.colors.textMuted; Layout.preferredWidth: 48; Layout.preferredHeight: 48; Layout.alignment: Qt.AlignHCenter }
                    AppText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: screen.t.empty || ""
                        color: Theme.colors.textSecondary
                    }
                }
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
                // qmllint disable unqualified
                Repeater {
                    model: staff.rows
                    delegate: StaffRow { app: screen.app; onChosen: function(user) { resetSheet.openFor(user) } }
                }
                // qmllint enable unqualified
                // Room under the last row for the floating button.
                Item { Layout.preferredHeight: 80 }
            }
        }
    }
    AppButton {
        objectName: "staff-add"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 24
        // One line whatever the language: as wide as its icon and label.
        width: Math.ceil(implicitWidth) + 2
        iconName: "plus"
        label: screen.t.add || ""
        handler: function() { addSheet.openNew() }
    }
    StaffAddSheet { id: addSheet; app: screen.app }
    StaffPasswordResetSheet { id: resetSheet; app: screen.app }
}
