import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The signed-in user's name, then the gym's name and the role.
ColumnLayout {
    id: root
    property string name
    property string line
    spacing: 2
    AppText {
        Layout.fillWidth: true
        visible: root.name !== ""
        text: root.name
        textStyle: Theme.text.title
    }
    AppText {
        Layout.fillWidth: true
        text: root.line
        textStyle: Theme.text.caption
        color: Theme.colors.textMuted
    }
}
