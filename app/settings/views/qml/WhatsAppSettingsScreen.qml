import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The gym's WhatsApp: the service notice, the number, the link and its state, the
// receipt switch.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    WhatsAppSettingsController { id: ctl; app: screen.app }
    property alias whatsapp: ctl
    readonly property var t: ctl.texts
    readonly property var card: ctl.card
    Component.onCompleted: ctl.open()

    function toneColor(tone) {
        if (tone === "success") return Theme.colors.success
        if (tone === "warning") return Theme.colors.warning
        if (tone === "error") return Theme.colors.danger
        return Theme.colors.textMuted
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: content.implicitHeight + 32
        T.ScrollBar.vertical: T.ScrollBar {}

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 16

            Rectangle {
                objectName: "whatsapp-service-notice"
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 24
                radius: 12
                color: Theme.alpha(Theme.colors.warning, 0.12)
                border.color: Theme.colors.warning
                RowLayout {
                    id: notice
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    AppIcon { Layout.alignment: Qt.AlignTop; name: "warning"; implicitWidth: 20; implicitHeight: 20; color: Theme.colors.warning }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        AppText { Layout.fillWidth: true; text: screen.t.trialService || ""; textStyle: Theme.text.label }
                        AppText { Layout.fillWidth: true; text: screen.t.trialServiceBody || ""; textStyle: Theme.text.caption; wrapMode: Text.WordWrap }
                    }
                }
            }

            PhoneField {
                id: number
                objectName: "whatsapp-number"
                Layout.fillWidth: true
                country: ctl.country
                label: screen.t.numberLabel || ""
                hint: screen.t.numberHint || ""
                errorText: ctl.numberError
                enabled: !ctl.busy
                text: ctl.numberText
                onEdited: function(value) { ctl.numberText = value }
            }
            AppButton {
                objectName: "whatsapp-save-number"
                Layout.alignment: Qt.AlignRight
                visible: ctl.showSaveButton
                filled: false
                busy: ctl.busy
                label: screen.t.saveNumber || ""
                handler: function() { ctl.saveNumber() }
            }

            RowLayout {
                visible: ctl.preparing
                Layout.fillWidth: true
                spacing: 12
                Spinner { implicitWidth: 20; implicitHeight: 20; color: Theme.colors.primary }
                AppText { Layout.fillWidth: true; text: screen.t.preparing || "" }
            }

            // The status card.
            ColumnLayout {
                visible: !ctl.preparing && screen.card.kind !== "panel"
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppIcon { name: screen.card.icon || ""; implicitWidth: 20; implicitHeight: 20; color: screen.toneColor(screen.card.tone) }
                    AppText {
                        objectName: "whatsapp-status-text"
                        Layout.fillWidth: true
                        text: screen.card.text || ""
                        color: screen.toneColor(screen.card.tone)
                        wrapMode: Text.WordWrap
                    }
                }
                AppText { Layout.fillWidth: true; visible: text !== ""; text: screen.card.numberLine || ""; textStyle: Theme.text.title }
                AppText { Layout.fillWidth: true; visible: text !== ""; text: screen.card.sinceLine || ""; color: Theme.colors.textSecondary }
                AppText { Layout.fillWidth: true; visible: text !== ""; text: screen.card.sentLine || ""; color: Theme.colors.textSecondary }
                AppButton {
                    objectName: "whatsapp-action"
                    Layout.fillWidth: true
                    visible: (screen.card.action || "") !== ""
                    expand: true
                    filled: screen.card.actionFilled === true
                    enabled: screen.card.actionEnabled === true
                    busy: ctl.busy
                    iconName: screen.card.actionIcon || ""
                    label: screen.card.actionLabel || ""
                    handler: function() {
                        if (screen.card.action === "unlink") ctl.unlink()
                        else ctl.startLink()
                    }
                }
                AppText { Layout.fillWidth: true; visible: text !== ""; text: screen.card.hint || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
            }

            // The QR panel of a pending link.
            ColumnLayout {
                objectName: "whatsapp-link-panel"
                visible: !ctl.preparing && screen.card.kind === "panel"
                Layout.fillWidth: true
                spacing: 12
                AppText { Layout.fillWidth: true; text: screen.t.scanSteps || ""; wrapMode: Text.WordWrap }
                Rectangle {
                    property bool keepsDirection: true
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 248
                    implicitHeight: 248
                    radius: 10
                    color: "#FFFFFF"
                    Accessible.role: Accessible.Graphic
                    Accessible.name: screen.t.qrLabel || ""
                    QrSquare {
                        objectName: "whatsapp-qr"
                        anchors.fill: parent
                        anchors.margins: 12
                        source: ctl.qr
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    visible: ctl.pairingLine !== ""
                    horizontalAlignment: Text.AlignHCenter
                    text: ctl.pairingLine
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    Spinner { implicitWidth: 16; implicitHeight: 16; color: Theme.colors.primary }
                    AppText { text: screen.t.waitingForScan || "" }
                }
                AppText {
                    Layout.fillWidth: true
                    visible: ctl.renewed
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.t.codeRenewed || ""
                    color: Theme.colors.textMuted
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.colors.border }

            SettingsSwitchTile {
                objectName: "whatsapp-receipts"
                Layout.fillWidth: true
                Layout.leftMargin: -16
                Layout.rightMargin: -16
                iconName: "receipt"
                title: screen.t.receiptTitle || ""
                subtitle: screen.t.receiptSubtitle || ""
                value: ctl.receiptValue
                disabled: !ctl.receiptEnabled
                onToggled: function(on) { ctl.setReceiptAutoSend(on) }
            }

            AppText {
                Layout.fillWidth: true
                text: screen.t.saveAdvice || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }
}
