import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The date-range sheet, in the style of the app's date picker: the help text, the
// chosen range, a month grid in the reading direction with the range's days joined
// by a band, and month arrows pointing outwards. The model makes every cell and text.
BottomSheet {
    id: dialog
    property alias model: picker
    property alias app: picker.app
    readonly property var t: picker.texts
    signal picked(string startIso, string endIso)
    DateRangePickerModel { id: picker }
    objectName: "date-range-picker"
    maxWidth: 420

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        AppText {
            visible: picker.helpText !== ""
            Layout.fillWidth: true
            text: picker.helpText
            textStyle: Theme.text.caption
            color: Theme.colors.textSecondary
        }
        AppText {
            objectName: "date-range-text"
            Layout.fillWidth: true
            text: picker.rangeText
            textStyle: Theme.text.subtitle
            singleLine: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            CalendarMonthArrow {
                objectName: "date-range-previous"
                towardsStart: true
                tooltip: dialog.t.previousMonth || ""
                enabled: picker.canGoBack
                onClicked: picker.previousMonth()
            }
            AppText {
                Layout.fillWidth: true
                text: picker.title
                textStyle: Theme.text.label
                singleLine: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            CalendarMonthArrow {
                objectName: "date-range-next"
                tooltip: dialog.t.nextMonth || ""
                enabled: picker.canGoForward
                onClicked: picker.nextMonth()
            }
        }
        GridLayout {
            Layout.fillWidth: true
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
                    readonly property bool ends: modelData.start === true || modelData.end === true
                    readonly property bool banded: modelData.inside === true
                        || (ends && modelData.start !== modelData.end)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 44
                    // The band joining the range: whole across inner days, half towards
                    // the inside at either end. Anchors mirror it in Arabic.
                    Rectangle {
                        visible: cell.modelData.day > 0 && cell.banded
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: cell.modelData.end === true && cell.modelData.start !== true
                                      ? parent.left : undefined
                        anchors.right: cell.modelData.start === true && cell.modelData.end !== true
                                       ? parent.right : undefined
                        anchors.horizontalCenter: cell.modelData.inside === true ? parent.horizontalCenter : undefined
                        width: cell.modelData.inside === true ? parent.width : parent.width / 2
                        height: 40
                        color: Theme.alpha(Theme.colors.primary, 0.16)
                    }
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
                            color: cell.ends ? Theme.colors.primary
                                   : dayButton.pressed || dayButton.hovered ? Theme.alpha(Theme.colors.text, 0.08) : "transparent"
                            border.width: cell.modelData.today && !cell.ends ? 1 : 0
                            border.color: Theme.colors.text
                        }
                        contentItem: AppText {
                            text: cell.modelData.text || ""
                            singleLine: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: cell.ends ? Theme.colors.onPrimary
                                   : dayButton.enabled ? Theme.colors.text : Theme.colors.textDisabled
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
                objectName: "date-range-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                expand: true
                filled: false
                label: dialog.t.cancel || ""
                handler: function() { dialog.close() }
            }
            AppButton {
                objectName: "date-range-ok"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                expand: true
                label: dialog.t.ok || ""
                handler: picker.canConfirm ? function() { dialog.picked(picker.startIso(), picker.endIso()); dialog.close() } : null
            }
        }
    }
}
