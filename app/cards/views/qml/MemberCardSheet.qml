import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// The member's QR code over the whole window, for the reader at the door to scan from
// the screen. Its side follows the space the sheet has on every layout.
T.Popup {
    id: sheet
    property string value
    property string name
    property string number
    property string label
    property string hint
    property string closeLabel
    objectName: "member-card-sheet"
    parent: C.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 24
    background: Rectangle { color: qr.paper }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 0
        Item { Layout.fillHeight: true }
        CardQrCode {
            id: qr
            objectName: "member-card-qr"
            readonly property real side: sideFor(sheet.availableWidth, sheet.availableHeight)
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            value: sheet.value
            Accessible.role: Accessible.Graphic
            Accessible.name: sheet.label
        }
        Item { Layout.preferredHeight: 16 }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: sheet.name
            textStyle: Theme.text.title
            color: qr.ink
        }
        Item { Layout.preferredHeight: 4 }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.number
            textStyle: Theme.text.subtitle
            color: qr.ink
        }
        Item { Layout.preferredHeight: 8 }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: sheet.hint
            textStyle: Theme.text.caption
            color: qr.ink
        }
        Item { Layout.fillHeight: true }
        AppButton {
            objectName: "member-card-sheet-close"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            expand: true
            label: sheet.closeLabel
            handler: function() { sheet.close() }
        }
    }
}
