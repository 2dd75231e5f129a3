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
            // Equal chips in as many columns as fit: the same places in either language.
            GridLayout {
                id: chipGrid
                visible: ctl.ready
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: Math.max(1, Math.floor((chipGrid.width + 8) / 168))
                columnSpacing: 8
                rowSpacing: 8
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
                // qmllint disable unqualified
                Repeater {
                    model: ctl.chips
                    // A chip inside a holder: a search by object name reaches it there.
                    delegate: Item {
                        id: cell
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 36
                        T.AbstractButton {
                            id: chip
                            anchors.fill: parent
                            objectName: "reminder-day-" + cell.modelData.day
                            enabled: cell.modelData.enabled
                            Accessible.name: cell.modelData.label
                            Accessible.checked: cell.modelData.selected
                            onClicked: ctl.toggle(cell.modelData.day)
                            background: Rectangle {
                                radius: 8
                                color: cell.modelData.selected ? Theme.colors.fill : "transparent"
                                border.width: 1
                                border.color: cell.modelData.selected ? Theme.colors.text : Theme.colors.border
                                opacity: chip.enabled ? 1 : 0.5
                            }
                            // The check and the label centred in the chip.
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    AppIcon {
                                        visible: cell.modelData.selected
                                        name: "check"
                                        width: 18; height: 18
                                        anchors.verticalCenter: parent.verticalCenter
                                        color: Theme.colors.text
                                    }
                                    AppText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: cell.modelData.label
                                        textStyle: cell.modelData.selected ? Theme.text.label : Theme.text.body
                                        color: chip.enabled ? Theme.colors.text : Theme.colors.textDisabled
                                        singleLine: true
                                    }
                                }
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
