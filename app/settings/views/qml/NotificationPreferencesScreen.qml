import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The gym's notification categories, and whether this device may show notifications.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    NotificationPreferencesController { id: ctl; app: screen.app }
    property alias preferences: ctl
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
        contentHeight: content.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: content
            width: flick.width
            spacing: 0
            SkeletonListRow { visible: !ctl.ready; Layout.fillWidth: true; Layout.margins: 16 }
            AppText {
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.margins: 16
                wrapMode: Text.WordWrap
                text: screen.t.intro || ""
                color: Theme.colors.textSecondary
            }
            SectionHeader { visible: ctl.ready; Layout.fillWidth: true; title: screen.t.gymNotifications || "" }
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
            // qmllint disable unqualified
            Repeater {
                model: ctl.toggles
                delegate: SettingsSwitchTile {
                    id: toggle
                    required property var modelData
                    objectName: toggle.modelData.key
                    Layout.fillWidth: true
                    iconName: toggle.modelData.icon
                    title: toggle.modelData.title
                    subtitle: toggle.modelData.subtitle
                    value: toggle.modelData.value
                    disabled: ctl.saving
                    onToggled: function(on) { ctl.setToggle(toggle.modelData.field, on) }
                }
            }
            // qmllint enable unqualified
            SectionHeader { visible: ctl.permission !== ""; Layout.fillWidth: true; title: screen.t.thisDevice || "" }
            ColumnLayout {
                objectName: "push-permission"
                visible: ctl.permission !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    AppIcon {
                        name: ctl.permissionGranted ? "notifications" : "block"
                        implicitWidth: 24; implicitHeight: 24
                        color: ctl.permissionGranted ? Theme.colors.success : Theme.colors.warning
                    }
                    AppText {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: ctl.permissionText
                    }
                }
                AppButton {
                    objectName: "push-allow"
                    visible: ctl.permission === "denied"
                    Layout.fillWidth: true
                    expand: true
                    busy: ctl.asking
                    label: screen.t.allow || ""
                    handler: function() { ctl.allowNotifications() }
                }
                AppText {
                    visible: ctl.permission === "denied" && ctl.askedOnce
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: screen.t.hint || ""
                    textStyle: Theme.text.caption
                    color: Theme.colors.textMuted
                }
            }
        }
    }
}
