import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// The drop-in form in a bottom sheet; every rule is the controller's.
T.Drawer {
    id: sheet
    property QtObject app
    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: parent ? parent.height : 600
    background: Rectangle { color: Theme.colors.surface; radius: 16 }
    readonly property var t: form.texts
    DropInController {
        id: form
        app: sheet.app
        onCloseRequested: sheet.close()
    }
    property alias form: form
    onOpened: form.open()
    onClosed: form.closed()

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            AppText { text: sheet.t.title || ""; textStyle: Theme.text.title }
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
                AppText { text: sheet.t.guest || ""; textStyle: Theme.text.label }
                ChoiceChipBar {
                    objectName: "guest-gender"
                    Layout.fillWidth: true
                    options: [{ value: 0, label: sheet.t.man || "" }, { value: 1, label: sheet.t.woman || "" }]
                    selected: form.gender
                    onChosen: function(value) { form.chooseGender(value) }
                }
                AppText {
                    visible: form.genderError
                    text: sheet.t.chooseGender || ""
                    color: Theme.colors.danger
                    Accessible.role: Accessible.AlertMessage
                }
                AppText { visible: form.noSuitablePlan; text: sheet.t.noSuitable || ""; color: Theme.colors.textSecondary }
                AppText { visible: form.planChips.length > 1; text: sheet.t.plan || ""; textStyle: Theme.text.label }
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
                    visible: form.planChosen
                    Layout.fillWidth: true
                    label: sheet.t.amount || ""
                    supportingText: form.amountEditable ? "" : (sheet.t.amountFixed || "")
                    text: form.amountText
                    ltr: true
                    enabled: form.amountEditable
                    errorText: form.amountError
                    field.inputMethodHints: Qt.ImhFormattedNumbersOnly
                    field.onTextEdited: form.setAmountText(field.text)
                }
                AppTextField {
                    Layout.fillWidth: true
                    label: sheet.t.name || ""
                    field.onTextEdited: form.setGuestName(field.text)
                }
                AppTextField {
                    Layout.fillWidth: true
                    label: sheet.t.phone || ""
                    ltr: true
                    errorText: form.phoneError
                    field.inputMethodHints: Qt.ImhDialableCharactersOnly
                    field.onTextEdited: form.setGuestPhone(field.text)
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
