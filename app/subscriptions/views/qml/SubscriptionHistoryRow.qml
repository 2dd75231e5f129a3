import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// One subscription of the member: plan and period at the start side, what was paid and
// its state at the end side, and the owner's edit button.
RowLayout {
    id: row
    // {id, plan, period, amount, label, labelRole, editable}
    property var subscription: ({})
    property string editTooltip
    signal editRequested(string subscriptionId)
    function roleColor(r) {
        switch (r) {
        case "success": return Theme.colors.success
        case "danger": return Theme.colors.danger
        case "info": return Theme.colors.info
        case "textSecondary": return Theme.colors.textSecondary
        default: return Theme.colors.neutral
        }
    }
    spacing: 12
    Layout.minimumHeight: 64
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        AppText { Layout.fillWidth: true; text: row.subscription.plan || ""; textStyle: Theme.text.label; elide: Text.ElideRight }
        AppText { Layout.fillWidth: true; text: row.subscription.period || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary; wrapMode: Text.WordWrap }
    }
    ColumnLayout {
        spacing: 2
        AppText { Layout.alignment: Qt.AlignRight; text: row.subscription.amount || ""; wrapMode: Text.NoWrap }
        AppText {
            Layout.alignment: Qt.AlignRight
            text: row.subscription.label || ""
            textStyle: Theme.text.caption
            color: row.roleColor(row.subscription.labelRole)
            wrapMode: Text.NoWrap
        }
    }
    IconButton {
        objectName: "subscription-edit-" + (row.subscription.id || "")
        visible: row.subscription.editable === true
        iconName: "edit"
        tooltip: row.editTooltip
        handler: function() { row.editRequested(row.subscription.id) }
    }
}
