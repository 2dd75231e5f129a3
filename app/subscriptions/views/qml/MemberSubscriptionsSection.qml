import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions

// The member's subscriptions and payments on the member page; nothing until the member
// has loaded. The controller gives every text and decides every button.
ColumnLayout {
    id: section
    property var app
    property string memberId
    property alias controller: subs
    readonly property var v: subs.view
    readonly property var t: subs.texts
    // The member page's "Edit start date".
    function editStart() { subs.editStart() }
    visible: subs.shown
    spacing: 4
    MemberSubscriptionsController {
        id: subs
        app: section.app
        memberId: section.memberId
        onEditorOpenRequested: editorSheet.open()
    }
    SubscriptionsSectionHeader {
        Layout.fillWidth: true
        title: section.t.subscriptions || ""
        actionKey: "subscriptions-" + (section.v.action || "none")
        actionLabel: section.v.action === "resume" ? (section.t.resume || "") : section.v.action === "freeze" ? (section.t.freeze || "") : ""
        actionIcon: section.v.action === "resume" ? "play" : "snowflake"
        handler: function() { subs.runHeaderAction() }
    }
    AppText {
        objectName: "subscriptions-frozen-since"
        visible: (section.v.frozenSince || "") !== ""
        Layout.fillWidth: true
        text: section.v.frozenSince || ""
        color: Theme.colors.info
    }
    AppText {
        visible: (section.v.empty || "") !== ""
        Layout.fillWidth: true
        text: section.v.empty || ""
        color: Theme.colors.textMuted
    }
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    Repeater {
        model: section.v.subscriptions || []
        delegate: SubscriptionHistoryRow {
            required property var modelData
            Layout.fillWidth: true
            subscription: modelData
            editTooltip: section.t.edit || ""
            onEditRequested: function(subscriptionId) { subs.editSubscription(subscriptionId) }
        }
    }
    SubscriptionsSectionHeader {
        visible: (section.v.payments || []).length > 0
        Layout.fillWidth: true
        Layout.topMargin: 12
        title: section.t.payments || ""
    }
    Repeater {
        model: section.v.payments || []
        delegate: PaymentHistoryRow {
            required property var modelData
            Layout.fillWidth: true
            payment: modelData
            reversalText: section.t.reversal || ""
            reversedText: section.t.reversed || ""
            onClicked: if (section.app) section.app.router.pushNamed("receipt", { paymentId: modelData.id })
        }
    }
    // qmllint enable unqualified
    SubscriptionEditorSheet {
        id: editorSheet
        app: section.app
        editor: subs.editor
    }
}
