import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings
import Korvane.Sync

// The page that holds the app while its version is too old: what to do, the update's
// notes and its download. No way back; while signed in the sync keeps running so the
// work saved at the desk still reaches the server.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    UpdateRequiredController { id: ctl; app: screen.app }

    SyncLifecycleScope {
        app: screen.app
        visible: ctl.hasSession
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: Math.max(column.implicitHeight + 64, height)
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: column
            objectName: "update-required"
            x: 24
            width: flick.width - 48
            y: Math.max(32, (flick.height - implicitHeight) / 2)
            spacing: 16
            BrandLogo {
                Layout.alignment: Qt.AlignHCenter
                logoHeight: 48
            }
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                name: "system-update"
                color: Theme.colors.primary
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: ctl.title
                textStyle: Theme.text.title
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "update-required-explanation"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: ctl.explanation
                color: Theme.colors.textSecondary
                wrapMode: Text.WordWrap
            }
            Rectangle {
                objectName: "update-required-notes"
                visible: ctl.notes !== ""
                Layout.fillWidth: true
                implicitHeight: notes.implicitHeight + 32
                radius: 16
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.border
                AppText {
                    id: notes
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    text: ctl.notes
                    wrapMode: Text.WordWrap
                }
            }
            AppButton {
                objectName: "update-download"
                Layout.fillWidth: true
                expand: true
                iconName: "download"
                label: ctl.downloadLabel
                handler: function() { ctl.download() }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                AppIcon {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    name: "lock"
                    color: Theme.colors.textSecondary
                }
                AppText {
                    text: ctl.dataSaved
                    textStyle: Theme.text.caption
                    color: Theme.colors.textSecondary
                }
            }
        }
    }
}
