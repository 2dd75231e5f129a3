import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions
import Korvane.Members

// Editing one subscription's dates and plan; the editor holds the state and the rules.
BottomSheet {
    id: sheet
    property var app
    property SubscriptionEditor editor: null
    readonly property var t: editor ? editor.texts : ({})
    objectName: "subscription-editor-sheet"
    onDismissed: if (editor) editor.closed()
    Connections {
        target: sheet.editor
        function onCloseRequested() { sheet.close() }
    }
    function pickDate(which) {
        if (!sheet.editor) return
        picker.which = which
        sheet.editor.openPicker(picker.model, which)
        picker.open()
    }

    // A date with its "Change date" button; the sheet answers the button.
    component DateRow: RowLayout {
        id: dateRow
        property string label
        property string value
        property string key
        property string buttonLabel
        signal changeRequested()
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText { Layout.fillWidth: true; text: dateRow.label; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
            AppText { Layout.fillWidth: true; text: dateRow.value }
        }
        AppButton {
            objectName: dateRow.key
            filled: false
            iconName: "calendar"
            label: dateRow.buttonLabel
            handler: function() { dateRow.changeRequested() }
        }
    }

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar { policy: flick.contentHeight > flick.height + 1 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff }
        ColumnLayout {
            id: column
            width: flick.width
            spacing: 12
            AppText { Layout.fillWidth: true; text: sheet.t.title || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            AppText { Layout.fillWidth: true; text: sheet.t.subtitle || ""; color: Theme.colors.textMuted; wrapMode: Text.WordWrap }
            DateRow {
                Layout.fillWidth: true
                label: sheet.t.startDate || ""
                value: sheet.editor ? sheet.editor.startText : ""
                key: "subscription-edit-start"
                buttonLabel: sheet.t.changeDate || ""
                onChangeRequested: sheet.pickDate("start")
            }
            DateRow {
                Layout.fillWidth: true
                label: sheet.t.endDate || ""
                value: sheet.editor ? sheet.editor.endText : ""
                key: "subscription-edit-end"
                buttonLabel: sheet.t.changeDate || ""
                onChangeRequested: sheet.pickDate("end")
            }
            ColumnLayout {
                visible: sheet.editor !== null && sheet.editor.plans.length > 0
                Layout.fillWidth: true
                spacing: 4
                AppText { Layout.fillWidth: true; text: sheet.t.plan || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
                T.ComboBox {
                    id: planBox
                    objectName: "subscription-edit-plan"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    model: sheet.editor ? sheet.editor.plans : []
                    textRole: "name"
                    currentIndex: sheet.editor ? sheet.editor.planIndex : -1
                    displayText: currentIndex >= 0 ? (sheet.editor.plans[currentIndex].name || "") : ""
                    onActivated: function(index) { sheet.editor.choosePlan(sheet.editor.plans[index].id) }
                    leftPadding: 16
                    rightPadding: 16
                    background: Rectangle {
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: planBox.activeFocus ? Theme.colors.primary : Theme.colors.border
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        AppText { Layout.fillWidth: true; text: planBox.displayText; elide: Text.ElideRight }
                        AppIcon {
                            name: "chevron"
                            rotation: planBox.mirrored ? -90 : 90
                            color: Theme.colors.textSecondary
                            Layout.preferredWidth: 20; Layout.preferredHeight: 20
                        }
                    }
                    indicator: null
                    // Its parts refer to each other by id, which creates it at once instead of deferred.
                    popup: T.Popup { // qmllint disable deferred-property-id
                        y: planBox.height + 4
                        width: planBox.width
                        implicitHeight: Math.min(list.contentHeight + 16, 320)
                        padding: 8
                        background: Rectangle { radius: 12; color: Theme.colors.surface; border.width: 1; border.color: Theme.colors.border }
                        contentItem: ListView { // qmllint disable deferred-property-id
                            id: list
                            clip: true
                            model: planBox.popup.visible ? planBox.delegateModel : null
                            currentIndex: planBox.highlightedIndex
                        }
                    }
                    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                    // qmllint disable unqualified
                    delegate: T.ItemDelegate {
                        id: planItem
                        required property var modelData
                        required property int index
                        width: planBox.width - 16
                        implicitHeight: 48
                        leftPadding: 12
                        rightPadding: 12
                        highlighted: planBox.highlightedIndex === index
                        background: Rectangle {
                            radius: 8
                            color: Theme.colors.text
                            opacity: planItem.highlighted || planItem.hovered ? 0.08 : 0
                        }
                        contentItem: PlanNameWithAudience { name: planItem.modelData.name; audience: planItem.modelData.audience }
                    }
                    // qmllint enable unqualified
                }
            }
            AppText {
                visible: sheet.editor !== null && sheet.editor.errorText !== ""
                Layout.fillWidth: true
                text: sheet.editor ? sheet.editor.errorText : ""
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "subscription-edit-save"
                Layout.fillWidth: true
                expand: true
                label: sheet.t.save || ""
                handler: function() { if (sheet.editor) sheet.editor.save() }
            }
            AppButton {
                objectName: "subscription-edit-back"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: sheet.t.back || ""
                handler: function() { if (sheet.editor) sheet.editor.back() }
            }
        }
    }
    CalendarDatePicker {
        id: picker
        property string which: "start"
        app: sheet.app
        onPicked: function(isoDate) { if (sheet.editor) sheet.editor.pick(picker.which, isoDate) }
    }
}
