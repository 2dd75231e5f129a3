import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// One cash movement: type icon and title, time, staff and reference, the amount at the
// end. Money out is in the danger colour. It has no tap action.
RowLayout {
    id: root
    property var entry: ({})
    readonly property color tone: root.entry.negative === true ? Theme.colors.danger : Theme.colors.textSecondary
    spacing: 16
    AppIcon {
        name: root.entry.icon || ""
        color: root.tone
        implicitWidth: 24; implicitHeight: 24
        Layout.preferredWidth: 24; Layout.preferredHeight: 24
        Layout.alignment: Qt.AlignVCenter
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 10; Layout.bottomMargin: 10
        spacing: 2
        AppText {
            Layout.fillWidth: true
            text: root.entry.title || ""
            textStyle: Theme.text.body
            color: root.entry.negative === true ? Theme.colors.danger : Theme.colors.text
            singleLine: true
        }
        AppText {
            Layout.fillWidth: true
            text: root.entry.subtitle || ""
            textStyle: Theme.text.caption
            color: Theme.colors.textSecondary
            wrapMode: Text.Wrap
        }
    }
    AppText {
        objectName: "cash-book-entry-amount"
        text: root.entry.amount || ""
        textStyle: Theme.text.label
        color: root.entry.negative === true ? Theme.colors.danger : Theme.colors.text
        singleLine: true
        Layout.alignment: Qt.AlignVCenter
    }
}
