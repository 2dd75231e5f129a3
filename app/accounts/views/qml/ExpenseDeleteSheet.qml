import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Asks before an expense is deleted; "Cancel" is the filled button.
BottomSheet {
    id: sheet
    property var texts: ({})
    signal confirmed()
    objectName: "expense-delete-sheet"
    contentItem: ColumnLayout {
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: sheet.texts.deleteExpense || ""
            textStyle: Theme.text.title
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            text: sheet.texts.deleteQuestion || ""
            wrapMode: Text.WordWrap
            color: Theme.colors.textSecondary
        }
        AppButton {
            objectName: "expense-delete-cancel"
            Layout.fillWidth: true
            expand: true
            label: sheet.texts.cancel || ""
            handler: function() { sheet.close() }
        }
        AppButton {
            objectName: "expense-delete-confirm"
            Layout.fillWidth: true
            expand: true
            filled: false
            label: sheet.texts.deleteExpense || ""
            handler: function() { sheet.close(); sheet.confirmed() }
        }
    }
}
