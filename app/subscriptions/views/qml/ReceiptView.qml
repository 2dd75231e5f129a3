import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The receipt card, as shown and as shared: the gym, the amount, what was paid for and
// the notes. Every text comes from the controller's card map.
Rectangle {
    id: root
    property var view: ({})
    implicitHeight: column.implicitHeight + 48
    radius: 24
    color: Theme.colors.surface
    border.width: 1
    border.color: Theme.colors.border

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            InitialsAvatar {
                initial: root.view.initial || ""
                name: root.view.gymName || ""
            }
            AppText {
                objectName: "receipt-gym"
                Layout.fillWidth: true
                text: root.view.gymName || ""
                textStyle: Theme.text.title
            }
        }
        AppText {
            objectName: "receipt-title"
            Layout.fillWidth: true
            text: root.view.title || ""
            color: Theme.colors.textSecondary
        }
        AppText {
            objectName: "receipt-amount"
            Layout.fillWidth: true
            text: root.view.amount || ""
            textStyle: Theme.text.displaySmall
            color: root.view.reversal === true ? Theme.colors.danger : Theme.text.displaySmall.color
        }
        AppText {
            objectName: "receipt-reversal"
            visible: root.view.reversal === true
            Layout.fillWidth: true
            text: root.view.reversalLabel || ""
            textStyle: Theme.text.label
            color: Theme.colors.danger
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            implicitHeight: 1
            color: Theme.colors.border
        }
        // Rows keep their own 10 px below; notes sit 8 px apart.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: root.view.rows || []
                delegate: ReceiptRow {
                    required property var modelData
                    objectName: "receipt-row-" + modelData.key
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }
            Repeater {
                model: root.view.notes || []
                delegate: ReceiptNote {
                    required property var modelData
                    objectName: "receipt-note-" + modelData.key
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: modelData.text
                    tone: modelData.danger ? Theme.colors.danger : Theme.colors.textSecondary
                }
            }
        }
    }
}
