import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One expense: category icon and label, note and day, the amount at the end and, until
// the sync confirms it, "Waiting to sync". Only the owner's tap opens its actions.
T.ItemDelegate {
    id: root
    property var row: ({})
    property var texts: ({})
    property bool tappable: false
    signal opened()
    enabled: root.tappable
    hoverEnabled: root.tappable
    implicitHeight: Math.max(64, implicitContentHeight + 16)
    leftPadding: 16; rightPadding: 16
    onClicked: root.opened()
    background: Rectangle { color: root.pressed ? Theme.alpha(Theme.colors.text, 0.08) : root.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            name: root.row.icon || ""
            color: Theme.colors.textSecondary
            implicitWidth: 24; implicitHeight: 24
            Layout.preferredWidth: 24; Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: root.row.title || ""
                textStyle: Theme.text.body
                singleLine: true
            }
            AppText {
                Layout.fillWidth: true
                text: root.row.subtitle || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            AppText {
                objectName: "expense-amount"
                Layout.alignment: Qt.AlignRight
                text: root.row.amount || ""
                textStyle: Theme.text.label
                singleLine: true
            }
            RowLayout {
                objectName: "expense-waiting"
                visible: root.row.waitingToSync === true
                Layout.alignment: Qt.AlignRight
                spacing: 4
                AppIcon {
                    name: "cloud-upload"
                    color: Theme.colors.warning
                    implicitWidth: 14; implicitHeight: 14
                    Layout.preferredWidth: 14; Layout.preferredHeight: 14
                }
                AppText {
                    text: root.texts.waitingToSync || ""
                    textStyle: Theme.text.caption
                    color: Theme.colors.warning
                    singleLine: true
                }
            }
        }
    }
}
