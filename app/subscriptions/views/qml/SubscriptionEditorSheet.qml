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
                    delegate: T.ItemDelegate {
                        id: planItem
                        required property var modelData
                        required property int index
                        width: planBox.width
                        highlighted: planBox.highlightedIndex === index
                        contentItem: PlanNameWithAudience { name: planItem.modelData.name; audience: planItem.modelData.audience }
                    }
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
