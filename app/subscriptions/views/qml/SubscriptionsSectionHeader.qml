import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A title over a group of rows, with an optional action at the end side.
RowLayout {
    id: header
    property string title
    property string actionLabel
    property string actionIcon
    property string actionKey
    property var handler: null
    spacing: 8
    AppText {
        Layout.fillWidth: true
        text: header.title
        textStyle: Theme.text.label
        Accessible.role: Accessible.Heading
    }
    AppButton {
        objectName: header.actionKey
        visible: header.actionLabel !== ""
        filled: false
        iconName: header.actionIcon
        label: header.actionLabel
        handler: header.handler
    }
}
