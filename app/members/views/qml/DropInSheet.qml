import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// The drop-in form in a bottom sheet; every rule is the controller's. The sheet
// grows with its content up to the window's height and scrolls beyond that.
BottomSheet {
    id: sheet
    property QtObject app
    objectName: "dropin-sheet"
    readonly property var t: form.texts
    DropInController {
        id: form
        app: sheet.app
        onCloseRequested: sheet.close()
    }
    property alias form: form
    onAboutToShow: form.open()
    onClosed: form.closed()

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
            AppText { Layout.fillWidth: true; text: sheet.t.title || ""; textStyle: Theme.text.title }
            // Until the daily plans are first read a spinner holds the place; after that they
            // follow the plans table while the sheet is open.
            Item {
                visible: !form.loaded
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                Spinner { anchors.centerIn: parent; width: 32; height: 32; color: Theme.colors.textSecondary }
            }
            AppText {
                visible: form.loaded && !form.hasPlans
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: form.noPlansText
            }
            ColumnLayout {
                visible: form.hasPlans
                Layout.fillWidth: true
                spacing: 12
                AppText { Layout.fillWidth: true; text: sheet.t.guest || ""; textStyle: Theme.text.label }
                ChoiceChipBar {
                    objectName: "guest-gender"
                    Layout.fillWidth: true
                    options: [{ value: 0, label: sheet.t.man || "" }, { value: 1, label: sheet.t.woman || "" }]
                    selected: form.gender
                    onChosen: function(value) { form.chooseGender(value) }
                }
                AppText {
                    visible: form.genderError
                    Layout.fillWidth: true
                    text: sheet.t.chooseGender || ""
                    color: Theme.colors.danger
                    Accessible.role: Accessible.AlertMessage
                }
                AppText { visible: form.noSuitablePlan; Layout.fillWidth: true; text: sheet.t.noSuitable || ""; color: Theme.colors.textSecondary }
                AppText { visible: form.planChips.length > 1; Layout.fillWidth: true; text: sheet.t.plan || ""; textStyle: Theme.text.label }
                Flow {
                    visible: form.planChips.length > 1
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: form.planChips
                        delegate: AppButton {
                            required property var modelData
                            filled: modelData.value === form.chosenPlanId
                            label: modelData.label
                            handler: function() { form.selectPlan(modelData.value) }
                        }
                    }
                }
                AppTextField {
                    visible: form.planChosen && form.amountEditable
                    Layout.fillWidth: true
                    label: sheet.t.amount || ""
                    text: form.amountText
                    ltr: true
                    errorText: form.amountError
                    field.inputMethodHints: Qt.ImhFormattedNumbersOnly
                    field.onTextEdited: form.setAmountText(field.text)
                }
                // The plan's price when the desk may not change it: a value, not a field.
                ColumnLayout {
                    objectName: "dropin-amount"
                    visible: form.planChosen && !form.amountEditable
                    Layout.fillWidth: true
                    spacing: 2
                    AppText { Layout.fillWidth: true; text: sheet.t.amount || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
                    AppText { Layout.fillWidth: true; text: form.amountMoney; textStyle: Theme.text.title }
                    AppText { Layout.fillWidth: true; text: sheet.t.amountFixed || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
                }
                AppTextField {
                    Layout.fillWidth: true
                    label: sheet.t.name || ""
                    text: form.guestName
                    field.onTextEdited: form.setGuestName(field.text)
                }
                PhoneField {
                    objectName: "dropin-phone"
                    Layout.fillWidth: true
                    country: form.country
                    label: sheet.t.phone || ""
                    text: form.guestPhone
                    errorText: form.phoneError
                    onEdited: function(text) { form.setGuestPhone(text) }
                }
                AppText { visible: form.errorText !== ""; text: form.errorText; color: Theme.colors.danger; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                AppButton {
                    Layout.fillWidth: true
                    label: sheet.t.done || ""
                    busy: form.saving
                    handler: form.planChosen ? function() { form.saveNow() } : null
                }
            }
        }
    }
}
