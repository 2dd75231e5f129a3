import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The owner's actions on one expense: edit, or delete (in the danger colour).
BottomSheet {
    id: sheet
    property var texts: ({})
    property var row: ({})
    signal chosen(string action)
    objectName: "expense-actions-sheet"

    component Item_: T.ItemDelegate {
        id: item
        property string iconName
        property string label
        property color tone: Theme.colors.text
        Layout.fillWidth: true
        implicitHeight: 56
        leftPadding: 8; rightPadding: 8
        background: Rectangle { radius: 12; color: item.pressed ? Theme.alpha(Theme.colors.text, 0.08) : item.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                name: item.iconName
                color: item.tone
                implicitWidth: 24; implicitHeight: 24
                Layout.preferredWidth: 24; Layout.preferredHeight: 24
            }
            AppText {
                Layout.fillWidth: true
                text: item.label
                color: item.tone
                singleLine: true
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 4
        Item_ {
            objectName: "expense-edit"
            iconName: "edit"
            label: sheet.texts.editExpense || ""
            onClicked: { sheet.close(); sheet.chosen("edit") }
        }
        Item_ {
            objectName: "expense-delete"
            iconName: "delete"
            label: sheet.texts.deleteExpense || ""
            tone: Theme.colors.danger
            onClicked: { sheet.close(); sheet.chosen("delete") }
        }
    }
}
