import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// One row of the template choice: a small story card of the template, its name, and
// whether it is the chosen one. `face` is a card face made in C++ (no logo, no images).
T.AbstractButton {
    id: tile
    property string title
    property var face
    property bool selected
    implicitHeight: Math.max(56, row.implicitHeight + 16)
    leftPadding: 16; rightPadding: 16
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    background: Rectangle { color: tile.pressed ? Theme.alpha(Theme.colors.text, 0.08) : tile.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent" }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 16
        MemberCardView {
            objectName: "card-template-preview"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36 / aspectRatio
            face: tile.face
            format: "story"
            cornerRadius: 4
        }
        AppText { Layout.fillWidth: true; text: tile.title; textStyle: Theme.text.body }
        AppIcon {
            objectName: "card-template-check"
            name: tile.selected ? "check-circle" : "radio-off"
            implicitWidth: 22; implicitHeight: 22
            color: tile.selected ? Theme.colors.text : Theme.colors.textMuted
        }
    }
}
