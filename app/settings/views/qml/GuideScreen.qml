import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The quick user guide: a line, then one card per task of the day at reception.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    HelpPageController { id: ctl; app: screen.app; page: "guide" }

    HelpPage {
        anchors.fill: parent
        app: screen.app
        title: ctl.title
        spacing: 12
        margin: 16
        AppText {
            Layout.fillWidth: true
            text: ctl.intro
            color: Theme.colors.textSecondary
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: ctl.items
            delegate: AppCard {
                id: card
                required property var modelData
                required property int index
                objectName: "guide-task-" + index
                Layout.fillWidth: true
                implicitHeight: task.implicitHeight + 2 * padding
                ColumnLayout {
                    id: task
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        AppIcon {
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            name: card.modelData.icon
                            color: Theme.colors.primary
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: card.modelData.title
                            textStyle: Theme.text.subtitle
                            wrapMode: Text.WordWrap
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: card.modelData.text
                        color: Theme.colors.textSecondary
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
