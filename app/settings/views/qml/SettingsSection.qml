import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A titled block holding one choice control: the title, a gap of 8, then the control
// (given as the child) at full width.
ColumnLayout {
    id: root
    property string title
    spacing: 8
    AppText {
        Layout.fillWidth: true
        text: root.title
        textStyle: Theme.text.body
    }
}
