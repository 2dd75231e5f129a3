import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// The date picker dialog: a month grid limited to the model's range.
Popup {
    id: dialog
    property alias model: picker
    property string okLabel: Theme.arabic ? "موافق" : "OK"
    property string cancelLabel: Theme.arabic ? "إلغاء" : "Cancel"
    signal picked(string isoDate)
    CalendarPickerModel { id: picker }
    modal: true
    anchors.centerIn: parent
    width: 360
    padding: 16
    background: Rectangle { color: Theme.colors.surface; radius: 16; border.color: Theme.colors.border }
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        AppText { visible: picker.helpText !== ""; text: picker.helpText; textStyle: Theme.text.caption }
        RowLayout {
            Layout.fillWidth: true
            AppButton { filled: false; label: "«"; handler: function() { picker.previousYear() } }
            AppButton { filled: false; label: "‹"; handler: picker.canGoBack ? function() { picker.previousMonth() } : null }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale(Theme.arabic ? "ar" : "en").standaloneMonthName(picker.month) + " " + picker.year
                textStyle: Theme.text.label
            }
            AppButton { filled: false; label: "›"; handler: picker.canGoForward ? function() { picker.nextMonth() } : null }
            AppButton { filled: false; label: "»"; handler: function() { picker.nextYear() } }
        }
        DayOfWeekRow { Layout.fillWidth: true; locale: grid.locale }
        MonthGrid {
            id: grid
            Layout.fillWidth: true
            year: picker.year
            month: picker.month
            locale: Qt.locale(Theme.arabic ? "ar" : "en")
            delegate: Rectangle {
                required property var model
                readonly property bool inMonth: model.month === grid.month
                readonly property bool chosen: model.year === picker.selected.getFullYear()
                                               && model.month === picker.selected.getMonth()
                                               && model.day === picker.selected.getDate()
                implicitHeight: 36
                radius: height / 2
                color: chosen ? Theme.colors.primary : "transparent"
                opacity: inMonth && picker.selectable(model.date) ? 1 : 0.3
                AppText {
                    anchors.centerIn: parent
                    text: parent.model.day
                    color: parent.chosen ? Theme.colors.onPrimary : Theme.colors.text
                }
            }
            onClicked: function(date) { picker.select(date) }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AppButton { filled: false; label: dialog.cancelLabel; handler: function() { dialog.close() } }
            AppButton { label: dialog.okLabel; handler: function() { dialog.picked(picker.selectedIso()); dialog.close() } }
        }
    }
}
