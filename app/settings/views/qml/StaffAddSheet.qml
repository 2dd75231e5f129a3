import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// Adds a staff or check-in account with a temporary password; the rules are the state's.
BottomSheet {
    id: sheet
    property var app
    objectName: "staff-add-sheet"
    StaffAddSheetState {
        id: form
        app: sheet.app
        onCloseRequested: sheet.close()
    }
    property alias form: form
    readonly property var t: form.texts
    onClosed: form.closed()

    function openNew() {
        form.begin()
        nameField.text = ""
        phoneField.text = ""
        passwordField.text = ""
        open()
    }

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
            AppText { Layout.fillWidth: true; text: sheet.t.title || ""; textStyle: Theme.text.title }
            AppText { Layout.fillWidth: true; text: sheet.t.accountType || ""; textStyle: Theme.text.label }
            SegmentedControl {
                objectName: "staff-role"
                Layout.fillWidth: true
                enabled: !form.saving
                segmentPrefix: "staff-role-"
                options: form.roleOptions
                selected: form.role
                onChosen: function(value) { form.chooseRole(value) }
            }
            AppText {
                Layout.fillWidth: true
                text: form.roleMeaning
                wrapMode: Text.WordWrap
                textStyle: Theme.text.caption
                color: Theme.colors.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                enabled: !form.saving
                AppTextField {
                    id: nameField
                    objectName: "staff-name"
                    Layout.fillWidth: true
                    label: sheet.t.name || ""
                    errorText: form.nameError
                    field.onTextEdited: form.setName(nameField.field.text)
                    field.onAccepted: phoneField.field.forceActiveFocus()
                }
                PhoneField {
                    id: phoneField
                    objectName: "staff-phone"
                    Layout.fillWidth: true
                    country: form.country
                    label: sheet.t.phone || ""
                    hint: sheet.t.phoneHint || ""
                    errorText: form.phoneError
                    onEdited: function(text) { form.setPhone(text) }
                    onSubmitted: passwordField.field.forceActiveFocus()
                }
                PasswordField {
                    id: passwordField
                    objectName: "staff-password"
                    Layout.fillWidth: true
                    label: sheet.t.password || ""
                    supportingText: sheet.t.passwordNote || ""
                    errorText: form.passwordError
                    hidden: form.passwordHidden
                    showLabel: sheet.t.showPassword || ""
                    hideLabel: sheet.t.hidePassword || ""
                    onToggled: form.togglePasswordHidden()
                    field.onTextEdited: form.setPassword(passwordField.field.text)
                    field.onAccepted: form.submitNow()
                }
            }
            AppText {
                objectName: "staff-add-error"
                visible: form.errorText !== ""
                Layout.fillWidth: true
                text: form.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
            }
            AppButton {
                objectName: "staff-add-submit"
                Layout.fillWidth: true
                expand: true
                label: sheet.t.add || ""
                busy: form.saving
                handler: function() { form.submitNow() }
            }
        }
    }
}
