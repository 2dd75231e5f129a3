import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions

// Adds a plan or edits one; every rule is the editor's. The sheet grows with its
// content up to the window's height and scrolls beyond that.
BottomSheet {
    id: sheet
    property var app
    objectName: "plan-editor-sheet"
    readonly property var t: editor.texts
    PlanEditor {
        id: editor
        app: sheet.app
        onCloseRequested: sheet.close()
        onDeleteConfirmRequested: deleteDialog.open()
    }
    property alias editor: editor
    onClosed: editor.closed()

    // Opens the sheet for a stored plan, or for a new one with 0.
    function openFor(planId) {
        editor.open(planId)
        nameField.text = editor.nameText
        durationField.text = editor.durationText
        priceField.text = editor.priceText
        positionField.text = editor.sortOrderText
        open()
    }
    // A filtered field shows what its filter kept.
    function keep(field, kept) { if (field.text !== kept) field.text = kept }
    function showHistory() {
        const route = editor.historyRoute
        close()
        if (sheet.app) sheet.app.router.push(route)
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
            AppText { Layout.fillWidth: true; text: editor.title; textStyle: Theme.text.title }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                enabled: !editor.saving
                AppTextField {
                    id: nameField
                    objectName: "plan-name"
                    Layout.fillWidth: true
                    label: sheet.t.name || ""
                    errorText: editor.nameError
                    field.onTextEdited: editor.setNameText(nameField.field.text)
                    field.onAccepted: (editor.isNew && !editor.daily ? durationField : priceField).field.forceActiveFocus()
                }
                AppText { visible: editor.isNew; Layout.fillWidth: true; text: sheet.t.type || ""; textStyle: Theme.text.label }
                SegmentedControl {
                    objectName: "plan-type"
                    visible: editor.isNew
                    Layout.fillWidth: true
                    segmentPrefix: "plan-type-"
                    options: editor.typeOptions
                    selected: editor.daily
                    onChosen: function(value) { editor.chooseDaily(value) }
                }
                AppTextField {
                    id: durationField
                    objectName: "plan-duration"
                    visible: editor.isNew && !editor.daily
                    Layout.fillWidth: true
                    label: sheet.t.duration || ""
                    ltr: true
                    errorText: editor.durationError
                    field.inputMethodHints: Qt.ImhDigitsOnly
                    field.onTextEdited: sheet.keep(durationField.field, editor.setDurationText(durationField.field.text))
                    field.onAccepted: priceField.field.forceActiveFocus()
                }
                AppText { Layout.fillWidth: true; text: sheet.t.planFor || ""; textStyle: Theme.text.label }
                SegmentedControl {
                    objectName: "plan-audience"
                    Layout.fillWidth: true
                    segmentPrefix: "plan-audience-"
                    options: editor.audienceOptions
                    selected: editor.audience
                    onChosen: function(value) { editor.chooseAudience(value) }
                }
                AppTextField {
                    id: priceField
                    objectName: "plan-price"
                    Layout.fillWidth: true
                    label: editor.priceLabel
                    ltr: true
                    supportingText: editor.isNew ? "" : (sheet.t.priceNote || "")
                    errorText: editor.priceError
                    field.inputMethodHints: editor.priceHasDecimals ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
                    field.onTextEdited: sheet.keep(priceField.field, editor.setPriceText(priceField.field.text))
                    field.onAccepted: editor.saveNow()
                }
                RowLayout {
                    visible: !editor.isNew
                    Layout.fillWidth: true
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        AppText { Layout.fillWidth: true; text: sheet.t.active || "" }
                        AppText {
                            Layout.fillWidth: true
                            text: sheet.t.activeNote || ""
                            wrapMode: Text.WordWrap
                            textStyle: Theme.text.caption
                            color: Theme.colors.textSecondary
                        }
                    }
                    AppSwitch {
                        objectName: "plan-active"
                        // Room for the whole track: the switch draws it at its own end side.
                        Layout.preferredWidth: implicitIndicatorWidth + leftPadding + rightPadding
                        checked: editor.active
                        onToggled: editor.setActive(checked)
                    }
                }
                AppTextField {
                    id: positionField
                    objectName: "plan-position"
                    visible: !editor.isNew
                    Layout.fillWidth: true
                    label: sheet.t.position || ""
                    ltr: true
                    errorText: editor.sortOrderError
                    field.inputMethodHints: Qt.ImhDigitsOnly
                    field.onTextEdited: sheet.keep(positionField.field, editor.setSortOrderText(positionField.field.text))
                }
            }
            AppText {
                objectName: "plan-error"
                visible: editor.errorText !== ""
                Layout.fillWidth: true
                text: editor.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
            }
            Item { Layout.preferredHeight: 12 }
            AppButton {
                objectName: "plan-save"
                Layout.fillWidth: true
                expand: true
                label: sheet.t.save || ""
                busy: editor.saving
                handler: function() { editor.saveNow() }
            }
            AppButton {
                objectName: "plan-history"
                visible: !editor.isNew
                enabled: !editor.saving
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "history"
                label: sheet.t.history || ""
                handler: sheet.showHistory
            }
            T.AbstractButton {
                id: deleteButton
                objectName: "plan-delete"
                visible: editor.canDelete
                enabled: !editor.saving
                Layout.alignment: Qt.AlignHCenter
                padding: 8
                Accessible.name: sheet.t.deletePlan || ""
                onClicked: editor.askDelete()
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon { name: "delete"; color: Theme.colors.danger; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                    AppText { text: sheet.t.deletePlan || ""; color: Theme.colors.danger; textStyle: Theme.text.label }
                }
                background: Item {}
            }
        }
    }

    BottomSheet {
        id: deleteDialog
        objectName: "plan-delete-dialog"
        contentItem: ColumnLayout {
            spacing: 12
            AppText { Layout.fillWidth: true; text: sheet.t.deleteTitle || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            AppText { Layout.fillWidth: true; text: sheet.t.deleteBody || ""; wrapMode: Text.WordWrap; color: Theme.colors.textSecondary }
            AppButton {
                objectName: "plan-delete-cancel"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: sheet.t.cancel || ""
                handler: function() { deleteDialog.close() }
            }
            T.AbstractButton {
                objectName: "plan-delete-confirm"
                Layout.fillWidth: true
                padding: 12
                Accessible.name: sheet.t.deleteConfirm || ""
                onClicked: { deleteDialog.close(); editor.answerDeleteNow(true) }
                contentItem: AppText {
                    text: sheet.t.deleteConfirm || ""
                    color: Theme.colors.danger
                    textStyle: Theme.text.label
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle { radius: 12; color: "transparent"; border.width: 1; border.color: Theme.colors.danger }
            }
        }
    }
}
