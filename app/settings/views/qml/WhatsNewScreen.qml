import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The app's releases, newest first: version, date and notes of each.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    HelpPageController { id: ctl; app: screen.app; page: "whats-new" }

    HelpPage {
        anchors.fill: parent
        app: screen.app
        title: ctl.title
        spacing: 12
        margin: 16
        Repeater {
            model: ctl.items
            delegate: AppCard {
                id: card
                required property var modelData
                required property int index
                objectName: "release-" + index
                Layout.fillWidth: true
                implicitHeight: release.implicitHeight + 2 * padding
                ColumnLayout {
                    id: release
                    width: parent.width
                    spacing: 8
                    AppText {
                        Layout.fillWidth: true
                        text: card.modelData.version
                        textStyle: Theme.text.subtitle
                    }
                    AppText {
                        visible: card.modelData.date !== ""
                        Layout.fillWidth: true
                        text: card.modelData.date
                        textStyle: Theme.text.caption
                        color: Theme.colors.textMuted
                    }
                    Repeater {
                        model: card.modelData.notes
                        delegate: RowLayout {
                            id: note
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 8
                                Layout.preferredWidth: 6
                                Layout.preferredHeight: 6
                                radius: 3
                                color: Theme.colors.textMuted
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: note.modelData
                                color: Theme.colors.textSecondary
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
        }
    }
}
