import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// The phone form inside the check-in result for a member without a number.
Item {
    id: root
    required property CheckinController checkin
    property alias form: form
    implicitHeight: form.saved ? savedText.implicitHeight : panel.implicitHeight
    AddPhoneSheetState {
        id: form
        checkin: root.checkin
        onDropFocusRequested: phone.field.focus = false
    }
    readonly property var t: form.texts

    AppText {
        id: savedText
        objectName: "checkin-phone-saved"
        visible: form.saved
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.t.saved || ""
    }
    BorderedPanel {
        id: panel
        objectName: "checkin-phone-capture"
        visible: !form.saved
        width: root.width
        implicitHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.t.prompt || ""
            }
            PhoneField {
                id: phone
                objectName: "checkin-phone-field"
                Layout.fillWidth: true
                // A message about the number stands above it, never over what is typed.
                SnackBar.keepClear: true
                country: form.country
                label: root.t.label || ""
                hint: root.t.hint || ""
                enabled: !form.busy
                errorText: form.errorText
                field.EnterKey.type: Qt.EnterKeyDone
                onEdited: function(text) { form.setPhone(text) }
                onSubmitted: form.saveNow()
                // Like a press on the result: the desk is busy with it, so it stays.
                field.onActiveFocusChanged: if (field.activeFocus && root.checkin) root.checkin.panelPressed()
            }
            AppButton {
                objectName: "checkin-phone-save"
                Layout.fillWidth: true
                label: root.t.save || ""
                busy: form.busy
                handler: function() { form.saveNow() }
            }
            AppButton {
                objectName: "checkin-phone-later"
                Layout.fillWidth: true
                filled: false
                enabled: !form.busy
                label: root.t.later || ""
                handler: function() { form.later() }
            }
        }
    }
}
