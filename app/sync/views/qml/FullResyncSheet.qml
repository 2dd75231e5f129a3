import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The confirmation before a full re-sync: "Cancel" (filled) closes with nothing,
// "Re-sync" accepts.
BottomSheet {
    id: sheet
    property var texts: ({})
    signal accepted()

    contentItem: ColumnLayout {
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: sheet.texts.title || ""
            textStyle: Theme.text.title
        }
        AppText {
            Layout.fillWidth: true
            text: sheet.texts.body || ""
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
        }
        AppButton {
            Layout.fillWidth: true
            label: sheet.texts.cancel || ""
            filled: true
            handler: function() { sheet.close() }
        }
        AppButton {
            Layout.fillWidth: true
            label: sheet.texts.confirm || ""
            filled: false
            handler: function() { sheet.close(); sheet.accepted() }
        }
    }
}
