import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions

// One payment's receipt; the controller gives every text and decides every button.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    ReceiptController {
        id: receipt
        app: screen.app || null
        paymentId: screen.args.paymentId || ""
    }
    property alias receipt: receipt
    readonly property var t: receipt.texts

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
        objectName: "receipt-loading"
        visible: receipt.body === "loading"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        boxHeight: 420
        boxRadius: 24
    }
    AppText {
        objectName: "receipt-missing"
        visible: receipt.body === "missing"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        horizontalAlignment: Text.AlignHCenter
        text: screen.t.missing || ""
    }
    Flickable {
        id: flick
        visible: receipt.body === "receipt"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            // One centred column, as wide as a receipt reads well.
            width: Math.min(parent.width - 32, 560)
            x: (parent.width - width) / 2
            y: 16
            spacing: 12
            ReceiptView {
                id: card
                objectName: "receipt-card"
                Layout.fillWidth: true
                view: receipt.card
            }
            AppText {
                objectName: "receipt-not-synced"
                visible: receipt.unsynced
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.notSynced || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            AppButton {
                objectName: "receipt-share"
                Layout.fillWidth: true
                expand: true
                iconName: "share"
                label: screen.t.share || ""
                busy: receipt.busy
                handler: function() { receipt.share(card) }
            }
            AppButton {
                objectName: "receipt-reverse"
                visible: receipt.canReverse
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "undo"
                label: screen.t.reverse || ""
                handler: function() { receipt.reverse() }
            }
        }
    }
}
