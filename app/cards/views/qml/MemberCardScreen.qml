import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// One member's membership card: both formats, sending it on WhatsApp, sharing or saving
// the image, and the QR code for the reader. The state gives every text and decision.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    MemberCardState {
        id: card
        app: screen.app
        memberId: screen.args.memberId || ""
    }
    property alias card: card
    property alias qrSheet: qrSheet
    readonly property var t: card.texts
    readonly property var status: card.status
    function go(route) { if (screen.app) screen.app.router.push(route) }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    SkeletonBox {
        visible: card.body === "loading"
        anchors.centerIn: parent
        boxWidth: 240
        boxHeight: 426
        boxRadius: 24
    }
    AppText {
        objectName: "member-card-message"
        visible: card.body === "failure" || card.body === "missing"
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 520)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: card.body === "failure" ? (screen.t.failure || "") : (screen.t.missing || "")
    }
    Flickable {
        id: flick
        visible: card.body === "card"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 560)
            x: (parent.width - width) / 2
            y: 16
            spacing: 12
            CardFormatChoice {
                id: formats
                objectName: "member-card-formats"
                visible: card.formatChoice
                Layout.alignment: Qt.AlignHCenter
                storyLabel: screen.t.portrait || ""
                squareLabel: screen.t.square || ""
                selected: card.format
                onChosen: function(value) { card.setFormat(value) }
            }
            MemberCardView {
                id: cardView
                objectName: "member-card-view"
                // Smaller on a short window, so that the actions under it show without
                // scrolling, down to a card still easy to read; a shorter one scrolls.
                readonly property real roomHeight: flick.height - 32 - below.implicitHeight - column.spacing
                                                   - (formats.visible ? formats.implicitHeight + column.spacing : 0)
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(column.width, card.format === "square" ? 320 : 260,
                                                Math.max(180, roomHeight * aspectRatio))
                Layout.preferredHeight: Layout.preferredWidth / aspectRatio
                face: card.face
                format: card.format
                cornerRadius: 10
                accessibleLabel: card.cardLabel
                Accessible.role: Accessible.Graphic
                Accessible.name: accessibleLabel
                TapHandler { onTapped: qrSheet.open() }
            }
            // Everything under the card, measured apart to size the card.
            ColumnLayout {
                id: below
                Layout.fillWidth: true
                spacing: column.spacing
                Row {
                    objectName: "member-card-status"
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6
                    AppIcon {
                        name: screen.status.icon || "send"
                        color: CardColors.role(screen.status.role)
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        id: statusText
                        objectName: "member-card-status-text"
                        width: Math.min(implicitWidth, below.width - 24)
                        wrapMode: Text.WordWrap
                        text: screen.status.text || ""
                        color: CardColors.role(screen.status.role)
                    }
                }
                AppButton {
                    objectName: "member-card-whatsapp-settings"
                    visible: card.whatsAppSettings
                    Layout.alignment: Qt.AlignHCenter
                    filled: false
                    iconName: "whatsapp"
                    label: screen.t.whatsAppSettings || ""
                    handler: function() { screen.go("/settings/whatsapp") }
                }
                AppButton {
                    objectName: "member-card-send"
                    Layout.fillWidth: true
                    expand: true
                    iconName: "send"
                    label: screen.t.send || ""
                    busy: card.sending
                    enabled: card.hasPhone
                    handler: function() { card.sendOnWhatsApp() }
                }
                CardSheetCaption {
                    objectName: "member-card-no-phone"
                    visible: !card.hasPhone
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: screen.t.addPhone || ""
                }
                AppButton {
                    objectName: "member-card-add-phone"
                    visible: !card.hasPhone
                    Layout.alignment: Qt.AlignHCenter
                    filled: false
                    iconName: "phone"
                    label: screen.t.addNumber || ""
                    handler: function() { screen.go("/members/" + card.memberId + "/edit?focus=phone") }
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: actions.implicitHeight
                    Flow {
                        id: actions
                        spacing: 8
                        width: Math.min(parent.width, shareButton.implicitWidth + saveButton.implicitWidth + qrButton.implicitWidth + 2 * spacing)
                        x: (parent.width - width) / 2
                        AppButton {
                            id: shareButton
                            objectName: "member-card-share"
                            filled: false
                            iconName: "share"
                            label: screen.t.share || ""
                            busy: card.sharing
                            handler: function() { card.shareCard(false) }
                        }
                        AppButton {
                            id: saveButton
                            objectName: "member-card-save"
                            filled: false
                            iconName: "download"
                            label: screen.t.saveImage || ""
                            enabled: !card.sharing
                            handler: function() { card.shareCard(true) }
                        }
                        AppButton {
                            id: qrButton
                            objectName: "member-card-show-qr"
                            filled: false
                            iconName: "qr"
                            label: screen.t.showQr || ""
                            handler: function() { qrSheet.open() }
                        }
                    }
                }
                AppText {
                    objectName: "member-card-failed"
                    visible: card.failedHint !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.failedHint
                    color: Theme.colors.textSecondary
                }
            }
        }
    }
    MemberCardSheet {
        id: qrSheet
        value: card.memberId
        name: card.memberName
        number: card.numberText
        label: card.cardLabel
        hint: screen.t.qrHint || ""
        closeLabel: screen.t.close || ""
    }
}
