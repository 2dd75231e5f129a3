import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The gym's digit style: the owner chooses it for every device; others see it, disabled,
// with the owner note.
ColumnLayout {
    id: root
    property var app
    spacing: 8
    DigitStyleController { id: ctl; app: root.app }
    property alias digits: ctl
    objectName: "settings-digits"
    AppText {
        Layout.fillWidth: true
        text: ctl.title
        textStyle: Theme.text.body
    }
    AppText {
        Layout.fillWidth: true
        visible: ctl.note !== ""
        text: ctl.note
        textStyle: Theme.text.caption
        color: Theme.colors.textMuted
    }
    SegmentedChoice {
        Layout.fillWidth: true
        enabled: ctl.editable
        options: ctl.options
        selected: ctl.style
        onChosen: function(value) { ctl.choose(value) }
    }
}
