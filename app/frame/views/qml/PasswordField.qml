import QtQuick
import Korvane.Frame

// A password field with the show/hide eye button at its end side. The button only
// asks (toggled); the screen owns the hidden flag, which may hide several fields.
AppTextField {
    id: root
    property bool hidden: true
    property bool showToggle: true
    property string showLabel: FrameTexts.showPassword
    property string hideLabel: FrameTexts.hidePassword
    signal toggled()
    endInset: showToggle ? 36 : 0
    field.echoMode: hidden ? TextInput.Password : TextInput.Normal

    IconButton {
        objectName: "password-visibility"
        parent: root.field
        visible: root.showToggle
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: root.hidden ? "eye" : "eye-off"
        tooltip: root.hidden ? root.showLabel : root.hideLabel
        color: Theme.colors.textSecondary
        handler: function() { root.toggled() }
    }
}
