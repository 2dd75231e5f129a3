import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Asks the desk to take the cash before the sale is written. `answered(true)` only
// for "received"; Back, Escape or a press outside answer false.
BottomSheet {
    id: sheet
    objectName: "subscription-confirm-sheet"
    property var details: ({})
    property var t: ({})
    property bool received: false
    signal answered(bool ok)
    onAboutToShow: received = false
    onClosed: answered(received)

    component InfoRow: RowLayout {
        id: infoRow
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 12
        AppText {
            Layout.preferredWidth: 96
            Layout.alignment: Qt.AlignTop
            text: infoRow.label
            color: Theme.colors.textSecondary
            wrapMode: Text.WordWrap
        }
        AppText { Layout.fillWidth: true; text: infoRow.value; wrapMode: Text.WordWrap }
    }

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: Flickable { // qmllint disable deferred-property-id
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            AppText { Layout.fillWidth: true; text: sheet.t.confirmTitle || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            InfoRow { label: sheet.t.member || ""; value: sheet.details.member || "" }
            InfoRow { label: sheet.t.plan || ""; value: sheet.details.plan || "" }
            InfoRow { label: sheet.t.period || ""; value: sheet.details.period || "" }
            InfoRow { objectName: "subscription-confirm-amount"; label: sheet.t.amount || ""; value: sheet.details.amount || "" }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: sheet.details.cashNotice || ""
                wrapMode: Text.WordWrap
                color: Theme.colors.warning
            }
            AppButton {
                objectName: "subscription-confirm-received"
                Layout.fillWidth: true
                Layout.topMargin: 8
                expand: true
                label: sheet.t.received || ""
                handler: function() { sheet.received = true; sheet.close() }
            }
            AppButton {
                objectName: "subscription-confirm-back"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: sheet.t.back || ""
                handler: function() { sheet.close() }
            }
        }
    }
}
