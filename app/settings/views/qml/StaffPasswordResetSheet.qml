import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// A new temporary password for one account; the account is signed out everywhere.
BottomSheet {
    id: sheet
    property var app
    objectName: "staff-reset-sheet"
    StaffPasswordResetSheetState {
        id: form
        app: sheet.app
        onCloseRequested: sheet.close()
    }
    property alias form: form
    readonly property var t: form.texts
    onClosed: form.closed()

    function openFor(user) {
        form.begin(user)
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
        ColumnLayout {
            id: column
            width: flick.width
            spacing: 12
            AppText { Layout.fillWidth: true; text: form.userName; textStyle: Theme.text.title }
            AppText { Layout.fillWidth: true; text: form.userPhone; color: Theme.colors.textMuted }
            AppText { Layout.fillWidth: true; Layout.topMargin: 8; text: sheet.t.heading || ""; textStyle: Theme.text.label }
            AppText {
                Layout.fillWidth: true
                text: sheet.t.note || ""
                wrapMode: Text.WordWrap
                textStyle: Theme.text.caption
                color: Theme.colors.textMuted
            }
            PasswordField {
                id: passwordField
                objectName: "staff-new-password"
                Layout.fillWidth: true
                enabled: !form.saving
                label: sheet.t.password || ""
                errorText: form.passwordError
                hidden: form.passwordHidden
                showLabel: sheet.t.showPassword || ""
                hideLabel: sheet.t.hidePassword || ""
                onToggled: form.togglePasswordHidden()
                field.onTextEdited: form.setPassword(passwordField.field.text)
                field.onAccepted: form.submitNow()
            }
            AppText {
                objectName: "staff-reset-error"
                visible: form.errorText !== ""
                Layout.fillWidth: true
                text: form.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
            }
            AppButton {
                objectName: "staff-reset-submit"
                Layout.fillWidth: true
                expand: true
                label: sheet.t.reset || ""
                busy: form.saving
                handler: function() { form.submitNow() }
            }
            AppButton {
                objectName: "staff-reset-cancel"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: sheet.t.cancel || ""
                handler: function() { sheet.close() }
            }
        }
    }
}
