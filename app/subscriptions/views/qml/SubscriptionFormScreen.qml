import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members
import Korvane.Subscriptions

// Sells a subscription: the plan, the start, the amount, then the cash confirmation.
// The controller decides every text and value; this file lays them out.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    SubscriptionFormController {
        id: form
        app: screen.app
        memberId: screen.args.memberId || ""
        onConfirmRequested: confirmSheet.open()
        // The receipt takes the form's place: Back from it returns to where the sale began.
        onReceiptRequested: function(paymentId) {
            if (screen.app) screen.app.router.replaceNamed("receipt", { paymentId: paymentId })
        }
    }
    property alias form: form
    readonly property var t: form.texts
    readonly property var v: form.view

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: form.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    CenteredMessage {
        objectName: "subscription-form-message"
        visible: form.body === "message" || form.body === "failure"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        message: form.message
    }
    T.BusyIndicator {
        visible: form.body === "loading"
        running: visible
        anchors.centerIn: parent
        width: 32; height: 32
        contentItem: Spinner { color: Theme.colors.textSecondary; lineWidth: 3 }
    }
    Flickable {
        id: flick
        objectName: "subscription-form"
        visible: form.body === "form"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.y + column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            // One centred column, as wide as the form reads well.
            width: Math.min(parent.width - 32, 720)
            x: (parent.width - width) / 2
            y: 16
            spacing: 8
            MemberSummaryHeader {
                Layout.fillWidth: true
                name: screen.v.name || ""
                numberLine: screen.v.numberLine || ""
                chip: screen.v.chip || ({})
            }
            ColumnLayout {
                objectName: "subscription-gender-notice"
                visible: screen.v.genderMissing === true
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    text: screen.t.genderNotice || ""
                    wrapMode: Text.WordWrap
                    color: Theme.colors.warning
                }
                AppButton {
                    objectName: "subscription-add-gender"
                    Layout.preferredWidth: implicitWidth
                    filled: false
                    label: screen.t.addGender || ""
                    handler: function() { if (screen.app) screen.app.router.push(screen.v.editRoute) }
                }
            }
            FormSectionTitle { title: screen.t.plan || "" }
            Repeater {
                model: screen.v.plans || []
                delegate: PlanChoiceTile {
                    required property var modelData
                    objectName: "subscription-plan-" + modelData.id
                    Layout.fillWidth: true
                    name: modelData.name
                    audience: modelData.audience
                    days: modelData.days
                    price: modelData.price
                    chosen: modelData.chosen
                    onClicked: function() { screen.form.selectPlan(modelData.id) }
                }
            }
            FormSectionTitle { title: screen.t.startDate || "" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    width: 24; height: 24
                    name: "calendar"
                    color: Theme.colors.textSecondary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText { objectName: "subscription-start"; Layout.fillWidth: true; text: screen.v.startTitle || ""; textStyle: Theme.text.label }
                    AppText {
                        objectName: "subscription-starts-later"
                        visible: (screen.v.startsLater || "") !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: screen.v.startsLater || ""
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                    }
                    AppText {
                        visible: (screen.v.endsText || "") !== ""
                        Layout.fillWidth: true
                        text: screen.v.endsText || ""
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                    }
                }
                AppButton {
                    objectName: "subscription-change-date"
                    Layout.preferredWidth: implicitWidth
                    Layout.alignment: Qt.AlignVCenter
                    filled: false
                    label: screen.t.changeDate || ""
                    handler: function() {
                        form.openStartPicker(datePicker.model)
                        datePicker.open()
                    }
                }
            }
            FormSectionTitle { title: screen.t.amount || "" }
            AppText {
                objectName: "subscription-price"
                visible: (screen.v.priceText || "") !== ""
                Layout.fillWidth: true
                text: screen.v.priceText || ""
                textStyle: Theme.text.title
            }
            RowLayout {
                visible: screen.v.customAllowed === true
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText { Layout.fillWidth: true; text: screen.t.customPrice || "" }
                    AppText {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: screen.t.customNote || ""
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                    }
                }
                AppSwitch {
                    objectName: "subscription-custom-price"
                    // The switch reports no width for its track; keep the track inside the column.
                    Layout.preferredWidth: 48 + leftPadding + rightPadding
                    Accessible.name: screen.t.customPrice || ""
                    checked: screen.v.customPrice === true
                    onToggled: form.setCustomPrice(checked)
                }
            }
            AppTextField {
                objectName: "subscription-amount"
                visible: screen.v.customAllowed === true && screen.v.customPrice === true
                Layout.fillWidth: true
                label: screen.t.amount || ""
                text: form.amountText
                suffixText: screen.v.currency || ""
                errorText: screen.v.amountError || ""
                ltr: true
                field.inputMethodHints: Qt.ImhFormattedNumbersOnly
                field.validator: RegularExpressionValidator { regularExpression: form.amountCharacters }
                field.onTextEdited: form.setAmountText(field.text)
            }
            AppButton {
                objectName: "subscription-continue"
                Layout.fillWidth: true
                Layout.topMargin: 24
                expand: true
                label: screen.t.continue || ""
                busy: form.saving
                handler: screen.v.planChosen === true ? function() { form.continueSale() } : null
            }
            AppText {
                objectName: "subscription-custom-note"
                visible: screen.v.customNote === true
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.t.customNote || ""
                color: Theme.colors.warning
            }
        }
    }
    CalendarDatePicker {
        id: datePicker
        app: screen.app
        onPicked: function(isoDate) { form.startPicked(isoDate) }
    }
    ConfirmPaymentSheet {
        id: confirmSheet
        details: form.confirmation
        t: screen.t
        onAnswered: function(ok) { form.confirmAnswered(ok) }
    }
}
