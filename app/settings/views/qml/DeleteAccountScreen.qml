import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The request to delete the account (and, for the owner, the gym's data).
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    DeleteAccountController { id: ctl; app: screen.app }
    property alias deletion: ctl
    readonly property var t: ctl.texts

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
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
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: Math.min(flick.width - 32, 640)
            spacing: 16

            // Before sending.
            AppText {
                visible: !ctl.done
                Layout.fillWidth: true
                text: ctl.body
                wrapMode: Text.WordWrap
            }
            AppTextArea {
                objectName: "delete-account-note"
                visible: !ctl.done
                Layout.fillWidth: true
                label: screen.t.noteLabel || ""
                minimumLines: 2
                maximumLines: 4
                enabled: !ctl.sending
                text: ctl.note
                field.onTextChanged: ctl.note = field.text
            }
            AppText {
                visible: !ctl.done && ctl.errorText !== ""
                Layout.fillWidth: true
                text: ctl.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "delete-account-send"
                visible: !ctl.done
                Layout.fillWidth: true
                expand: true
                busy: ctl.sending
                label: screen.t.send || ""
                handler: function() { ctl.send() }
            }
            AppButton {
                objectName: "delete-account-page"
                visible: !ctl.done
                Layout.alignment: Qt.AlignHCenter
                filled: false
                iconName: "open-in-new"
                label: ctl.pageAddress
                handler: function() { ctl.openDeletionPage() }
            }

            // After sending.
            AppIcon {
                visible: ctl.done
                Layout.alignment: Qt.AlignHCenter
                name: "check-circle"
                implicitWidth: 48
                implicitHeight: 48
                color: Theme.colors.success
            }
            AppText {
                objectName: "delete-account-done"
                visible: ctl.done
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.received || ""
                textStyle: Theme.text.title
            }
            AppText {
                visible: ctl.done
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.followUp || ""
                wrapMode: Text.WordWrap
            }
            AppButton {
                visible: ctl.done
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "open-in-new"
                label: ctl.pageAddress
                handler: function() { ctl.openDeletionPage() }
            }
        }
    }
}
