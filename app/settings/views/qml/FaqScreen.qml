import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The frequently asked questions: a tap shows the answer under its question, another
// tap hides it; every question starts closed.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    HelpPageController { id: ctl; app: screen.app; page: "faq" }

    HelpPage {
        anchors.fill: parent
        app: screen.app
        title: ctl.title
        Repeater {
            model: ctl.items
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                property bool open: false
                Layout.fillWidth: true
                // The page's side margins, as its other lists.
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 0
                T.AbstractButton {
                    id: toggle
                    objectName: "faq-question-" + row.index
                    Layout.fillWidth: true
                    implicitHeight: contentItem.implicitHeight + 32
                    leftPadding: 8
                    rightPadding: 8
                    Accessible.name: row.modelData.question
                    onClicked: row.open = !row.open
                    background: Rectangle {
                        color: Theme.colors.text
                        opacity: toggle.pressed ? 0.08 : toggle.hovered ? 0.04 : 0
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        AppText {
                            Layout.fillWidth: true
                            text: row.modelData.question
                            textStyle: Theme.text.subtitle
                            wrapMode: Text.WordWrap
                        }
                        AppIcon {
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            name: "chevron"
                            color: Theme.colors.textSecondary
                            rotation: row.open ? (Theme.arabic ? -90 : 90) : 0
                        }
                    }
                }
                AppText {
                    objectName: "faq-answer-" + row.index
                    visible: row.open
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.bottomMargin: 16
                    text: row.modelData.answer
                    color: Theme.colors.textSecondary
                    wrapMode: Text.WordWrap
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.colors.border }
            }
        }
    }
}
