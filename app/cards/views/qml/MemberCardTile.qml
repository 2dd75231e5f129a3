import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// The member page's row of the membership card: a small card, where its sending
// stands, and the way to the card's page. Nothing while there is no card to show.
T.AbstractButton {
    id: tile
    property var app
    property string memberId
    readonly property alias card: card
    objectName: "member-card-tile"
    MemberCardState {
        id: card
        app: tile.app
        memberId: tile.memberId
    }
    readonly property var status: card.status
    readonly property var t: card.texts
    visible: card.body === "card"
    implicitHeight: visible ? Math.max(64, row.implicitHeight + 16) : 0
    Accessible.name: (tile.t.title || "") + ", " + (tile.status.text || "")
    onClicked: if (tile.app) tile.app.router.pushNamed("memberCard", { id: tile.memberId })
    background: Rectangle {
        radius: 12
        color: Theme.colors.text
        opacity: tile.pressed ? 0.10 : tile.hovered ? 0.06 : 0
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 12
        MemberCardView {
            objectName: "member-card-tile-card"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48 / aspectRatio
            face: card.face
            format: "story"
            cornerRadius: 4
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText { Layout.fillWidth: true; text: tile.t.title || ""; textStyle: Theme.text.label }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                AppIcon {
                    name: tile.status.icon || "send"
                    color: CardColors.role(tile.status.role)
                    Layout.preferredWidth: 14; Layout.preferredHeight: 14
                    Layout.alignment: Qt.AlignTop
                }
                AppText {
                    objectName: "member-card-tile-status"
                    Layout.fillWidth: true
                    text: tile.status.text || ""
                    textStyle: Theme.text.caption
                    color: CardColors.role(tile.status.role)
                    maximumLineCount: 2
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                }
            }
        }
        AppIcon {
            name: "chevron"
            color: Theme.colors.textMuted
            Layout.preferredWidth: 20; Layout.preferredHeight: 20
        }
    }
}
