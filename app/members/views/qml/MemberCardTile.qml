import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The member page's membership-card row. Cards are not part of this build yet: the
// row names the card, says so, and opens the card's page (a stand-in until then).
T.AbstractButton {
    id: tile
    property string memberId
    property string title
    property string status
    objectName: "member-card-tile"
    implicitHeight: Math.max(64, row.implicitHeight + 16)
    Accessible.name: title + ", " + status
    background: Rectangle {
        radius: 12
        color: Theme.colors.text
        opacity: tile.pressed ? 0.10 : tile.hovered ? 0.06 : 0
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 56
            radius: 4
            color: Theme.colors.fill
            border.width: 1
            border.color: Theme.colors.border
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText { Layout.fillWidth: true; text: tile.title; textStyle: Theme.text.label }
            AppText {
                Layout.fillWidth: true
                text: tile.status
                textStyle: Theme.text.caption
                color: Theme.colors.textMuted
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
            }
        }
        AppIcon {
            name: "chevron"
            color: Theme.colors.textMuted
            Layout.preferredWidth: 20; Layout.preferredHeight: 20
        }
    }
}
