import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// The theme's filled text field with a label, hint, supporting text and error.
// Label and texts stand at the start side; the prefix adornment at the field's
// start, the suffix at its end (a field kept left to right keeps them left/right).
Column {
    id: root
    property alias text: field.text
    property alias field: field
    property string label
    property string hint
    property string supportingText
    property string errorText
    property alias prefixText: prefix.text
    property alias suffixText: suffix.text
    property bool ltr: false
    // Room kept at the field's end for a control placed there (e.g. an icon button).
    property real endInset: 0
    // Text -> error text or "" (run by validate(), as a form does before sending).
    property var validator: null
    property string validationError
    readonly property string shownError: errorText !== "" ? errorText : validationError
    spacing: 4

    function validate() {
        // A function held in a var property: Qt 6.4 has no function-typed property.
        validationError = validator ? (validator(field.text) || "") : "" // qmllint disable type
        return validationError === ""
    }

    AppText {
        width: root.width
        text: root.label
        visible: root.label !== ""
        textStyle: Theme.text.caption
        color: Theme.colors.textSecondary
    }
    T.TextField {
        id: field
        width: root.width
        readonly property bool mirroredField: field.LayoutMirroring.enabled
        // A small gap keeps an adornment apart from the text and the hint.
        readonly property real startAdornment: prefix.visible ? prefix.implicitWidth + 4 : 0
        readonly property real endAdornment: (suffix.visible ? suffix.implicitWidth + 4 : 0) + root.endInset
        leftPadding: 16 + (mirroredField ? endAdornment : startAdornment)
        rightPadding: 16 + (mirroredField ? startAdornment : endAdornment)
        topPadding: 14; bottomPadding: 14
        // Taller than the text needs: with less room the text input drops the
        // dots Arabic letters carry below the line.
        height: Math.max(implicitHeight, 50)
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignLeft
        font: Theme.text.body.font
        color: Theme.colors.text
        placeholderText: root.hint
        placeholderTextColor: Theme.colors.textMuted
        selectionColor: Theme.alpha(Theme.colors.text, 0.25)
        selectedTextColor: Theme.colors.text
        background: Rectangle {
            radius: 10
            color: Theme.colors.fill
            border.width: 1
            border.color: root.shownError !== "" ? Theme.colors.dangerStrong
                          : field.activeFocus ? Theme.colors.text : Theme.colors.border
        }
        AppText {
            id: prefix
            visible: text !== ""
            anchors.left: parent.left
            anchors.leftMargin: 16
            // On the text's baseline: centred, the style's taller line would lift it.
            anchors.baseline: parent.baseline
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
            wrapMode: Text.NoWrap
        }
        AppText {
            id: suffix
            visible: text !== ""
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.baseline: parent.baseline
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
            wrapMode: Text.NoWrap
        }
    }
    AppText {
        width: root.width
        visible: root.shownError !== "" || root.supportingText !== ""
        text: root.shownError !== "" ? root.shownError : root.supportingText
        maximumLineCount: 2
        elide: Text.ElideRight
        textStyle: Theme.text.caption
        color: root.shownError !== "" ? Theme.colors.danger : Theme.colors.textMuted
    }
}
