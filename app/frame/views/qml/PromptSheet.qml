import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A confirmation sheet from the bottom with an optional text field. Closes with
// the trimmed text on confirm, with no result on "Back" or dismissal.
BottomSheet {
    id: sheet
    property int requestId: 0
    property string title
    property string message
    property string confirmLabel
    property string fieldLabel
    property string requiredMessage
    property string backLabel: FrameTexts.back
    // Set: a confirmation of an action, with "Cancel" as the filled button.
    property string cancelLabel
    property string errorText
    property var result: undefined
    signal finished(int requestId, var result)

    onOpened: {
        errorText = ""
        input.text = ""
        result = undefined
        if (fieldLabel !== "" && requiredMessage !== "") input.field.forceActiveFocus()
    }
    onClosed: finished(requestId, result)

    function confirm() {
        const r = Ui.confirmPrompt(fieldLabel !== "" ? input.text : "", requiredMessage !== "")
        if (r === undefined || r === null) {
            errorText = requiredMessage
            return
        }
        result = r
        close()
    }

    // The field is reached by id, which creates the content at once instead of deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
        AppText { Layout.fillWidth: true; text: sheet.title; textStyle: Theme.text.title }
        AppText { Layout.fillWidth: true; text: sheet.message; textStyle: Theme.text.body; color: Theme.colors.textSecondary }
        AppTextField {
            id: input
            Layout.fillWidth: true
            visible: sheet.fieldLabel !== ""
            label: sheet.fieldLabel
            errorText: sheet.errorText
            field.maximumLength: 255
            field.inputMethodHints: Qt.ImhNoAutoUppercase
            field.onAccepted: sheet.confirm()
        }
        AppButton {
            objectName: "prompt-cancel"
            visible: sheet.cancelLabel !== ""
            Layout.fillWidth: true; expand: true; filled: true
            label: sheet.cancelLabel
            handler: function() { sheet.close() }
        }
        AppButton {
            objectName: "prompt-confirm"
            Layout.fillWidth: true; expand: true; filled: sheet.cancelLabel === ""
            label: sheet.confirmLabel
            handler: sheet.confirm
        }
        AppButton {
            objectName: "prompt-back"
            visible: sheet.cancelLabel === ""
            Layout.fillWidth: true; expand: true; filled: false
            label: sheet.backLabel
            handler: function() { sheet.close() }
        }
    }
}
