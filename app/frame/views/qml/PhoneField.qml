import QtQuick
import Korvane.Frame

// A phone number field: only digits (Western and Arabic), "+", "-" and spaces are
// kept; the number runs left to right in both languages with the country's dial
// code at its left end, until the number starts with "+".
AppTextField {
    id: root
    property string country: "SY"
    signal edited(string text)
    signal submitted(string text)
    ltr: true
    readonly property string adornment: Ui.dialAdornment(text, country)
    // The text runs left to right, so the dial code stands at its left end in both
    // layouts (a prefix with a space in English, a suffix without one in Arabic).
    prefixText: adornment === "" ? "" : Theme.arabic ? adornment : adornment + " "
    field.inputMethodHints: Qt.ImhDialableCharactersOnly
    field.horizontalAlignment: TextInput.AlignLeft
    field.LayoutMirroring.enabled: false
    field.LayoutMirroring.childrenInherit: true
    field.onTextEdited: {
        const kept = Ui.phoneFilter(field.text)
        if (kept !== field.text) {
            const pos = field.cursorPosition - (field.text.length - kept.length)
            field.text = kept
            field.cursorPosition = Math.max(0, pos)
        }
        root.edited(field.text)
    }
    field.onAccepted: root.submitted(field.text)
    // In Arabic the example stands at the right end, apart from the dial code at the left,
    // or the two read as one number.
    field.placeholderText: Theme.arabic ? "" : root.hint
    AppText {
        parent: root.field
        visible: Theme.arabic && root.field.length === 0 && text !== ""
        anchors.right: parent.right
        anchors.rightMargin: root.field.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        text: root.hint
        color: Theme.colors.textMuted
        singleLine: true
    }
}
