import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The member page's membership-card row. Cards are not part of this build yet, so
// the row names the card and says so; it opens nothing.
Item {
    id: tile
    property string memberId
    property string title
    property string status
    objectName: "member-card-tile"
    implicitHeight: Math.max(64, row.implicitHeight + 16)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + status
    RowLayout {
        id: row
        anchors.fill: parent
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
    }
}
