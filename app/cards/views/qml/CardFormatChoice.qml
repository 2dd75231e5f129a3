import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// The card's two formats side by side, one of them chosen; no check mark.
Row {
    id: choice
    property string storyLabel
    property string squareLabel
    property string selected
    signal chosen(string value)
    spacing: 8

    component Segment: T.AbstractButton {
        id: segment
        property string value
        readonly property bool isSelected: value === choice.selected // qmllint disable unqualified
        height: 36
        leftPadding: 16; rightPadding: 16
        Accessible.role: Accessible.RadioButton
        Accessible.name: segment.text
        Accessible.checkable: true
        Accessible.checked: segment.isSelected
        onClicked: choice.chosen(segment.value) // qmllint disable unqualified
        background: Rectangle {
            radius: 18
            color: segment.isSelected ? Theme.colors.fill : "transparent"
            border.width: 1
            border.color: Theme.colors.border
        }
        contentItem: AppText {
            text: segment.text
            textStyle: Theme.text.label
            color: segment.isSelected ? Theme.colors.text : Theme.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Segment { objectName: "member-card-format-story"; value: "story"; text: choice.storyLabel }
    Segment { objectName: "member-card-format-square"; value: "square"; text: choice.squareLabel }
}
