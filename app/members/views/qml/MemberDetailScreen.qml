import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// One member's page; the controller gives every text and decides every button.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    MemberDetailController {
        id: detail
        app: screen.app
        memberId: screen.args.memberId || ""
        onCloseRequested: if (screen.app) screen.app.router.pop()
    }
    property alias detail: detail
    readonly property var t: detail.texts
    readonly property var v: detail.view
    function go(route) { if (screen.app) screen.app.router.push(route) }
    function roleColor(r) {
        switch (r) {
        case "success": return Theme.colors.success
        case "danger": return Theme.colors.danger
        case "warning": return Theme.colors.warning
        case "info": return Theme.colors.info
        case "textSecondary": return Theme.colors.textSecondary
        default: return Theme.colors.neutral
        }
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        backHandler: function() { if (screen.app) screen.app.router.pop() }
        IconButton {
            objectName: "member-edit"
            visible: detail.body === "detail"
            iconName: "edit"
            tooltip: screen.t.edit || ""
            handler: function() { screen.go("/members/" + detail.memberId + "/edit") }
        }
        IconButton {
            objectName: "member-delete"
            visible: detail.body === "detail" && detail.owner
            iconName: "delete"
            tooltip: screen.t.deleteMember || ""
            handler: function() { deleteSheet.open() }
        }
    }
    AppText {
        visible: detail.body === "failure" || detail.body === "missing"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: detail.body === "failure" ? (screen.t.failure || "") : (screen.t.missing || "")
    }
    Flickable {
        id: flick
        visible: detail.body === "detail"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            // One centred column, as wide as the page reads well.
            width: Math.min(parent.width - 32, 720)
            x: (parent.width - width) / 2
            spacing: 10
            MemberAvatar {
                Layout.alignment: Qt.AlignHCenter
                memberId: detail.memberId
                name: screen.v.name || ""
                photoPath: screen.v.photoPath || ""
                size: 96
                hero: true
                heroLanding: true
            }
            AppText { Layout.alignment: Qt.AlignHCenter; text: screen.v.name || ""; textStyle: Theme.text.title }
            AppText { Layout.alignment: Qt.AlignHCenter; text: screen.v.number || ""; color: Theme.colors.textSecondary }
            AppText { visible: (screen.v.phone || "") !== ""; Layout.alignment: Qt.AlignHCenter; text: screen.v.phone || "" }
            AppText {
                objectName: "member-source-import"
                visible: screen.v.imported === true
                Layout.alignment: Qt.AlignHCenter
                text: screen.t.imported || ""
                textStyle: Theme.text.caption
            }
            Flow {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                SubscriptionStatusChip { chip: screen.v.chip || ({}); large: true }
                DormantTag {
                    objectName: "member-dormant-tag"
                    visible: screen.v.dormant === true
                    large: true
                    label: screen.t.dormant || ""
                }
            }
            Repeater {
                model: screen.v.hints || []
                delegate: AppButton {
                    required property var modelData
                    objectName: modelData.key
                    Layout.fillWidth: true
                    expand: true
                    filled: false
                    iconName: modelData.icon || ""
                    label: modelData.text
                    handler: function() { screen.go(modelData.route) }
                }
            }
            BorderedPanel {
                Layout.fillWidth: true
                // The panel keeps its own padding around the card.
                ColumnLayout {
                    id: card
                    width: parent.width
                    spacing: 6
                    AppText { text: screen.t.subscription || ""; textStyle: Theme.text.label }
                    AppText { visible: (screen.v.subscriptionEmpty || "") !== ""; text: screen.v.subscriptionEmpty || "" }
                    Repeater { model: screen.v.summaryLines || []; delegate: AppText { required property string modelData; text: modelData } }
                    AppButton {
                        objectName: "member-edit-start"
                        visible: screen.v.editStart === true
                        Layout.fillWidth: true
                        iconName: "calendar"
                        label: screen.t.editStart || ""
                        handler: function() { if (subscriptionsSection.item) subscriptionsSection.item.editStart() }
                    }
                    AppButton {
                        objectName: "member-renew"
                        visible: (screen.v.renewLabel || "") !== ""
                        Layout.fillWidth: true
                        label: screen.v.renewLabel || ""
                        handler: function() { if (screen.app) screen.app.router.pushNamed("subscriptionRenew", { id: detail.memberId }) }
                    }
                    AppText {
                        objectName: "member-extend-hint"
                        visible: (screen.v.extendHint || "") !== ""
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: screen.v.extendHint || ""
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                    }
                }
            }
            MemberCardTile {
                Layout.fillWidth: true
                app: screen.app
                memberId: detail.memberId
                source_: detail.cardTile
            }
            AppText { text: screen.t.recentVisits || ""; textStyle: Theme.text.label }
            AppText { visible: (screen.v.noVisits || "") !== ""; text: screen.v.noVisits || ""; color: Theme.colors.textSecondary }
            Repeater {
                model: screen.v.visits || []
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                delegate: RowLayout {
                    id: visit
                    required property var modelData
                    Layout.fillWidth: true
                    AppText { Layout.fillWidth: true; text: visit.modelData.when }
                    ExceptionBadge { objectName: "visit-override-" + visit.modelData.id; visible: visit.modelData.exception; label: screen.t.exception || "" }
                    AppText { text: visit.modelData.result; color: screen.roleColor(visit.modelData.resultRole) }
                }
                // qmllint enable unqualified
            }
            // The section lives in Korvane.Subscriptions, which builds on this module: it is
            // reached by its URL.
            Loader {
                id: subscriptionsSection
                objectName: "member-subscriptions-section"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Component.onCompleted: setSource("qrc:/qt/qml/Korvane/Subscriptions/qml/MemberSubscriptionsSection.qml",
                                                 { app: screen.app, memberId: detail.memberId })
                Binding { target: subscriptionsSection.item; property: "app"; value: screen.app; when: subscriptionsSection.item !== null }
                Binding { target: subscriptionsSection.item; property: "memberId"; value: detail.memberId; when: subscriptionsSection.item !== null }
            }
            AppText { Layout.alignment: Qt.AlignHCenter; text: screen.v.joined || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
        }
    }
    BottomSheet {
        id: deleteSheet
        objectName: "member-delete-sheet"
        contentItem: ColumnLayout {
            spacing: 12
            AppText { Layout.fillWidth: true; text: screen.t.deleteTitle || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            AppText {
                Layout.fillWidth: true
                text: screen.t.deleteBody || ""
                wrapMode: Text.WordWrap
                color: Theme.colors.textSecondary
            }
            AppButton {
                objectName: "member-delete-cancel"
                Layout.fillWidth: true
                expand: true
                label: screen.t.cancel || ""
                handler: function() { deleteSheet.close() }
            }
            AppButton {
                objectName: "member-delete-confirm"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: screen.t.deleteMember || ""
                handler: function() { deleteSheet.close(); detail.confirmDelete() }
            }
        }
    }
}
