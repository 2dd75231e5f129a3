import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import QtQuick.Layouts
import Korvane.Frame

// A confirmation sheet from the bottom with an optional text field. Closes with
// the trimmed text on confirm, with no result on "Back" or dismissal.
T.Popup {
    id: sheet
    property int requestId: 0
    property string title
    property string message
    property string confirmLabel
    property string fieldLabel
    property string requiredMessage
    property string backLabel: Theme.arabic ? "رجوع" : "Back"
    property string errorText
    property var result: undefined
    signal finished(int requestId, var result)

    parent: C.Overlay.overlay
    modal: true
    dim: true
    width: Math.min(parent ? parent.width : 600, 640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    background: Rectangle {
        color: Theme.colors.surface
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
        Rectangle { width: 36; height: 4; radius: 2; color: Theme.colors.textMuted; anchors.horizontalCenter: parent.horizontalCenter; y: 10 }
    }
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

    contentItem: ColumnLayout {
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
        AppButton { Layout.fillWidth: true; expand: true; filled: true; label: sheet.confirmLabel; handler: sheet.confirm }
        AppButton { Layout.fillWidth: true; expand: true; filled: false; label: sheet.backLabel; handler: function() { sheet.close() } }
    }
}
