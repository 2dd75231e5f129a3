import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One plan in the list: kind icon, name with its audience, kind and length, price.
T.ItemDelegate {
    id: tile
    property var plan: ({})
    readonly property color mainColor: tile.plan.inactive ? Theme.colors.textMuted : Theme.colors.text
    objectName: "plan-tile-" + (tile.plan.planId || 0)
    height: 64
    leftPadding: 16; rightPadding: 16
    Accessible.name: tile.plan.name || ""
    contentItem: RowLayout {
        spacing: 16
        AppIcon { name: tile.plan.iconName || "membership"; color: tile.mainColor; Layout.preferredWidth: 24; Layout.preferredHeight: 24 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            // The name and its audience chip; an inactive plan's name is muted.
            Flow {
                Layout.fillWidth: true
                spacing: 8
                AppText { text: tile.plan.name || ""; color: tile.mainColor; wrapMode: Text.NoWrap }
                PlanAudienceChip { audience: tile.plan.audience || "all"; visible: audience !== "all" }
            }
            AppText {
                Layout.fillWidth: true
                text: tile.plan.subtitle || ""
                singleLine: true
                elide: Text.ElideRight
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
        }
        AppText {
            property bool keepsDirection: true
            text: tile.plan.price || ""
            color: tile.mainColor
        }
    }
}
