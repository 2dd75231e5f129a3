import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The date picker sheet: a month grid in the reading direction (the week's first day
// at the start side), month arrows pointing outwards, and a year list behind the
// title; or, in the typing mode, one date field. The model makes every cell and text.
BottomSheet {
    id: dialog
    property alias model: picker
    property alias app: picker.app
    property bool choosingYear: false
    readonly property var t: picker.texts
    signal picked(string isoDate)
    CalendarPickerModel { id: picker }
    objectName: "calendar-date-picker"
    maxWidth: 420
    onAboutToShow: choosingYear = false

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: picker.helpText
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            IconButton {
                objectName: "calendar-entry-mode"
                iconName: picker.inputMode ? "calendar" : "edit"
                tooltip: (picker.inputMode ? dialog.t.showCalendar : dialog.t.typeDate) || ""
                handler: function() { picker.toggleEntryMode() }
            }
        }
        AppTextField {
            id: typedDate
            objectName: "calendar-typed-date"
            visible: picker.inputMode
            Layout.fillWidth: true
            ltr: true
            label: dialog.t.dateField || ""
            hint: dialog.t.dateHint || ""
            errorText: picker.inputError
            onVisibleChanged: if (visible) { text = picker.selectedText; field.forceActiveFocus() }
            field.onAccepted: picker.typeDate(text)
        }
        RowLayout {
            visible: !picker.inputMode
            Layout.fillWidth: true
            spacing: 4
            CalendarMonthArrow {
                objectName: "calendar-previous"
                towardsStart: true
                tooltip: dialog.t.previousMonth || ""
                enabled: picker.canGoBack && !dialog.choosingYear
                onClicked: picker.previousMonth()
            }
            T.AbstractButton {
                id: titleButton
                objectName: "calendar-title"
                Layout.fillWidth: true
                implicitHeight: 44
                Accessible.role: Accessible.Button
                Accessible.name: picker.title + ", " + (dialog.t.chooseYear || "")
                onClicked: dialog.choosingYear = !dialog.choosingYear
                background: Rectangle {
                    radius: height / 2
                    color: Theme.colors.text
                    opacity: titleButton.pressed ? 0.12 : titleButton.hovered || titleButton.visualFocus ? 0.08 : 0
                }
                contentItem: AppText {
                    text: picker.title
                    textStyle: Theme.text.label
                    singleLine: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            CalendarMonthArrow {
                objectName: "calendar-next"
                tooltip: dialog.t.nextMonth || ""
                enabled: picker.canGoForward && !dialog.choosingYear
                onClicked: picker.nextMonth()
            }
        }
        Item {
            visible: !picker.inputMode
            Layout.fillWidth: true
            // Six weeks and the heads: the sheet keeps its height from month to month.
            implicitHeight: 24 + 6 * 44 + 4
            GridLayout {
                id: grid
                visible: !dialog.choosingYear
                anchors.fill: parent
                columns: 7
                rowSpacing: 0
                columnSpacing: 0
                Repeater {
                    model: picker.weekdays
                    delegate: AppText {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 28
                        text: modelData.short
                        Accessible.name: modelData.long
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                        singleLine: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Repeater {
                    model: picker.days
                    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                    // qmllint disable unqualified
                    delegate: Item {
                        id: cell
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 44
                        T.AbstractButton {
                            id: dayButton
                            visible: cell.modelData.day > 0
                            enabled: cell.modelData.selectable === true
                            anchors.centerIn: parent
                            width: 40; height: 40
                            Accessible.role: Accessible.Button
                            Accessible.name: cell.modelData.label || ""
                            onClicked: picker.selectDay(cell.modelData.day)
                            background: Rectangle {
                                radius: width / 2
                                color: cell.modelData.selected ? Theme.colors.primary
                                       : dayButton.pressed || dayButton.hovered ? Theme.alpha(Theme.colors.text, 0.08) : "transparent"
                                border.width: cell.modelData.today && !cell.modelData.selected ? 1 : 0
                                border.color: Theme.colors.text
                            }
                            contentItem: AppText {
                                text: cell.modelData.text || ""
                                singleLine: true
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: cell.modelData.selected ? Theme.colors.onPrimary
                                       : dayButton.enabled ? Theme.colors.text : Theme.colors.textDisabled
                            }
                        }
                    }
                    // qmllint enable unqualified
                }
            }
            GridView {
                id: yearList
                objectName: "calendar-years"
                visible: dialog.choosingYear
                anchors.fill: parent
                clip: true
                cellWidth: width / 4
                cellHeight: 48
                model: picker.years
                onVisibleChanged: if (visible && count > 0) positionViewAtIndex(Math.max(0, picker.years[0].year - picker.year), GridView.Center)
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                delegate: Item {
                    id: yearCell
                    required property var modelData
                    width: yearList.cellWidth
                    height: yearList.cellHeight
                    T.AbstractButton {
                        id: yearButton
                        anchors.centerIn: parent
                        width: parent.width - 8; height: 40
                        Accessible.role: Accessible.Button
                        Accessible.name: yearCell.modelData.text
                        onClicked: { picker.showYear(yearCell.modelData.year); dialog.choosingYear = false }
                        background: Rectangle {
                            radius: height / 2
                            color: yearCell.modelData.current ? Theme.colors.primary
                                   : yearButton.hovered ? Theme.alpha(Theme.colors.text, 0.08) : "transparent"
                        }
                        contentItem: AppText {
                            text: yearCell.modelData.text
                            singleLine: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: yearCell.modelData.current ? Theme.colors.onPrimary : Theme.colors.text
                        }
                    }
                }
                // qmllint enable unqualified
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "calendar-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                expand: true
                filled: false
                label: dialog.t.cancel || ""
                handler: function() { dialog.close() }
            }
            AppButton {
                objectName: "calendar-ok"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                expand: true
                label: dialog.t.ok || ""
                handler: function() {
                    if (picker.inputMode && !picker.typeDate(typedDate.text)) return
                    dialog.picked(picker.selectedIso())
                    dialog.close()
                }
            }
        }
    }
}
