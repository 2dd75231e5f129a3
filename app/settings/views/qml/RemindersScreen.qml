import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The days before a subscription ends on which members get a reminder.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    RemindersController {
        id: ctl
        app: screen.app
        onDone: if (screen.app) screen.app.router.pop()
    }
    property alias reminders: ctl
    readonly property var t: ctl.texts

    AppBar {
        id: bar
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
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: content
            width: flick.width
            spacing: 16
            SkeletonListRow { visible: !ctl.ready; Layout.fillWidth: true; Layout.margins: 16 }
            AppText {
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 16
                wrapMode: Text.WordWrap
                text: screen.t.intro || ""
            }
            Flow {
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
                // qmllint disable unqualified
                Repeater {
                    model: ctl.chips
                    delegate: T.AbstractButton {
                        id: chip
                        required property var modelData
                        objectName: "reminder-day-" + chip.modelData.day
                        height: 36
                        leftPadding: 12; rightPadding: 12
                        enabled: chip.modelData.enabled
                        Accessible.name: chip.modelData.label
                        Accessible.checked: chip.modelData.selected
                        onClicked: ctl.toggle(chip.modelData.day)
                        background: Rectangle {
                            radius: 8
                            color: chip.modelData.selected ? Theme.colors.fill : "transparent"
                            border.width: 1
                            border.color: chip.modelData.selected ? Theme.colors.text : Theme.colors.border
                            opacity: chip.enabled ? 1 : 0.5
                        }
                        contentItem: Row {
                            spacing: 6
                            AppIcon {
                                visible: chip.modelData.selected
                                name: "check"
                                width: 18; height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.colors.text
                            }
                            AppText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                textStyle: chip.modelData.selected ? Theme.text.label : Theme.text.body
                                color: chip.enabled ? Theme.colors.text : Theme.colors.textDisabled
                                singleLine: true
                            }
                        }
                    }
                }
            }
            // qmllint enable unqualified
            AppText {
                objectName: "reminders-hint"
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                wrapMode: Text.WordWrap
                text: ctl.hint
                textStyle: Theme.text.caption
                color: ctl.hintWarns ? Theme.colors.warning : Theme.colors.textMuted
            }
            AppText {
                objectName: "reminders-error"
                visible: ctl.error !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                wrapMode: Text.WordWrap
                text: ctl.error
                color: Theme.colors.danger
            }
            AppButton {
                objectName: "reminders-save"
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                expand: true
                busy: ctl.saving
                label: screen.t.save || ""
                handler: function() { ctl.submit() }
            }
        }
    }
}
