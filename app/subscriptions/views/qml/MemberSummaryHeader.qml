import QtQuick
import QtQuick.Layouts
import Korvane.Members
import Korvane.Frame

// The member the sale is for: name, number and end date, and the state chip at the end side.
RowLayout {
    id: root
    property string name
    property string numberLine
    property var chip: ({})
    spacing: 12
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        AppText { Layout.fillWidth: true; text: root.name; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
        AppText { Layout.fillWidth: true; text: root.numberLine; color: Theme.colors.textSecondary; wrapMode: Text.WordWrap }
    }
    SubscriptionStatusChip { Layout.alignment: Qt.AlignVCenter; chip: root.chip }
}
