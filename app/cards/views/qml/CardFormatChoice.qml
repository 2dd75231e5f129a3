import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// The card's two formats side by side, one of them chosen; no check mark.
Row {
    id: choice
    // [{value, label}]
    property var options: []
    property string selected
    signal chosen(string value)
    spacing: 0
    Repeater {
        model: choice.options
        // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
        // qmllint disable unqualified
        delegate: T.AbstractButton {
            id: segment
            required property var modelData
            required property int index
            readonly property bool isSelected: segment.modelData.value === choice.selected
            objectName: "member-card-format-" + segment.modelData.value
            height: 36
            leftPadding: 16; rightPadding: 16
            Accessible.role: Accessible.RadioButton
            Accessible.name: segment.modelData.label
            Accessible.checkable: true
            Accessible.checked: segment.isSelected
            onClicked: choice.chosen(segment.modelData.value)
            background: Rectangle {
                radius: 18
                color: segment.isSelected ? Theme.colors.fill : "transparent"
                border.width: 1
                border.color: Theme.colors.border
            }
            contentItem: AppText {
                text: segment.modelData.label
                textStyle: Theme.text.label
                color: segment.isSelected ? Theme.colors.text : Theme.colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    // qmllint enable unqualified
    }
}
