import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One payment of the member; a press opens its receipt.
T.AbstractButton {
    id: row
    // {id, amount, when, reversal, trailing}
    property var payment: ({})
    property string reversalText
    property string reversedText
    readonly property bool reversal: payment.reversal === true
    objectName: "payment-row-" + (payment.id || "")
    implicitHeight: Math.max(56, content.implicitHeight + 12)
    Accessible.name: (payment.amount || "") + ", " + (payment.when || "")
    background: Rectangle {
        radius: 12
        color: Theme.colors.text
        opacity: row.pressed ? 0.10 : row.hovered ? 0.06 : 0
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: content
        spacing: 12
        AppIcon {
            name: row.reversal ? "undo" : "receipt"
            color: row.reversal ? Theme.colors.danger : Theme.colors.textSecondary
            Layout.preferredWidth: 24; Layout.preferredHeight: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText { Layout.fillWidth: true; text: row.payment.amount || ""; color: row.reversal ? Theme.colors.danger : Theme.colors.text }
            AppText { Layout.fillWidth: true; text: row.payment.when || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
        }
        AppText {
            visible: (row.payment.trailing || "") !== ""
            text: row.payment.trailing === "reversal" ? row.reversalText : row.reversedText
            textStyle: Theme.text.caption
            color: Theme.colors.danger
            wrapMode: Text.NoWrap
        }
        AppIcon {
            visible: (row.payment.trailing || "") === ""
            name: "chevron"
            color: Theme.colors.textMuted
            Layout.preferredWidth: 20; Layout.preferredHeight: 20
        }
    }
}
