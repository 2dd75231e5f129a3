import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// The period chips; a custom period adds a line with its range, which reopens the
// range picker.
ColumnLayout {
    id: root
    property var app
    readonly property alias model: periods
    readonly property alias rangePicker: rangeSheet
    objectName: "period-picker"
    spacing: 4

    PeriodPickerModel { id: periods; app: root.app }

    ChoiceChipBar {
        objectName: "period-chips"
        Layout.fillWidth: true
        options: periods.options
        selected: periods.selected
        onChosen: function(value) { if (periods.choose(value, rangeSheet.model)) rangeSheet.open() }
    }

    T.AbstractButton {
        id: rangeButton
        objectName: "period-range"
        visible: periods.custom
        Layout.fillWidth: true
        implicitHeight: 40
        Accessible.role: Accessible.Button
        Accessible.name: periods.rangeText
        onClicked: if (periods.showReportRangePicker(rangeSheet.model)) rangeSheet.open()
        background: Rectangle {
            radius: 8
            color: Theme.colors.text
            opacity: rangeButton.pressed ? 0.12 : rangeButton.hovered || rangeButton.visualFocus ? 0.08 : 0
        }
        contentItem: RowLayout {
            spacing: 8
            AppIcon {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                name: "date-range"
                color: Theme.colors.textSecondary
            }
            AppText {
                objectName: "period-range-text"
                Layout.fillWidth: true
                text: periods.rangeText
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                singleLine: true
            }
        }
    }

    DateRangePicker {
        id: rangeSheet
        app: root.app
        onPicked: function(startIso, endIso) { periods.rangePicked(startIso, endIso) }
    }
}
