import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// The expense form in a bottom sheet, for a new expense (openNew) or a stored one
// (openEdit with its id); every rule is the controller's. `saved(edited)` comes after a
// save that went through, just before the sheet closes.
BottomSheet {
    id: sheet
    property QtObject app
    readonly property var t: form.texts
    property alias form: form
    signal saved(bool edited)
    objectName: "expense-form-sheet"

    function openNew() { form.openNew() }
    function openEdit(expenseId) { form.openEdit(expenseId) }

    ExpenseFormController {
        id: form
        app: sheet.app
        onOpenRequested: {
            amountField.text = form.amountText
            noteField.text = form.noteText
            sheet.open()
        }
        onSaved: function(edited) { sheet.saved(edited) }
        onCloseRequested: sheet.close()
    }
    onOpened: if (form.focusAmount) amountField.field.forceActiveFocus()
    onClosed: form.sheetClosed()

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar { policy: flick.contentHeight > flick.height + 1 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff }
        ColumnLayout {
            id: column
            width: flick.width
            spacing: 12
            AppText { Layout.fillWidth: true; text: form.title; textStyle: Theme.text.title }
            AppTextField {
                id: amountField
                objectName: "expense-amount"
                Layout.fillWidth: true
                ltr: true
                label: sheet.t.amount || ""
                suffixText: form.currencySuffix
                errorText: form.amountError
                enabled: !form.saving
                field.inputMethodHints: Qt.ImhFormattedNumbersOnly
                field.onTextEdited: form.setAmountText(amountField.text)
                field.onAccepted: noteField.field.forceActiveFocus()
            }
            AppText { Layout.fillWidth: true; text: sheet.t.category || ""; textStyle: Theme.text.label }
            ChoiceChipBar {
                objectName: "expense-categories"
                Layout.fillWidth: true
                enabled: !form.saving
                options: form.categories
                selected: form.category
                onChosen: function(value) { form.chooseCategory(value) }
            }
            AppText {
                visible: form.categoryError !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: form.categoryError
                textStyle: Theme.text.caption
                color: Theme.colors.danger
            }
            AppTextField {
                id: noteField
                objectName: "expense-note"
                Layout.fillWidth: true
                label: sheet.t.note || ""
                hint: sheet.t.noteHint || ""
                enabled: !form.saving
                field.maximumLength: 400
                field.onTextEdited: form.setNoteText(noteField.text)
                field.onAccepted: noteField.field.focus = false
            }
            AppButton {
                objectName: "expense-date"
                Layout.alignment: Qt.AlignLeft
                filled: false
                iconName: "calendar"
                label: form.dateText
                handler: form.saving ? null : function() {
                    form.openDatePicker(datePicker.model)
                    datePicker.open()
                }
            }
            AppButton {
                objectName: "expense-save"
                Layout.fillWidth: true
                Layout.topMargin: 4
                expand: true
                label: sheet.t.save || ""
                busy: form.saving
                handler: function() { form.saveNow() }
            }
        }
    }
    CalendarDatePicker {
        id: datePicker
        app: sheet.app
        onPicked: function(isoDate) { form.datePicked(isoDate) }
    }
}
