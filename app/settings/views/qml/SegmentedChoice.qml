import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A single-choice segmented control at full width: equal segments, no check mark, one
// always chosen. `options` is a list of {value, label}; a tap on another segment emits
// `chosen(value)`.
RowLayout {
    id: root
    property var options: []
    property string selected
    signal chosen(string value)
    spacing: 0
    implicitHeight: 40
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
    // qmllint disable unqualified
    Repeater {
        model: root.options
        delegate: T.AbstractButton {
            id: segment
            required property var modelData
            readonly property bool isSelected: segment.modelData.value === root.selected
            objectName: "segment-" + segment.modelData.value
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: 40
            enabled: root.enabled
            Accessible.name: segment.modelData.label
            Accessible.checked: segment.isSelected
            onClicked: if (!segment.isSelected) root.chosen(segment.modelData.value)
            background: Rectangle {
                color: segment.isSelected ? Theme.colors.fill : "transparent"
                border.width: 1
                border.color: Theme.colors.border
                radius: 8
                opacity: segment.enabled ? 1 : 0.5
            }
            contentItem: AppText {
                text: segment.modelData.label
                textStyle: segment.isSelected ? Theme.text.label : Theme.text.body
                color: segment.isSelected ? Theme.colors.text : Theme.colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                singleLine: true
            }
        }
    }
    // qmllint enable unqualified
}
