import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The app's one single-choice segmented control: a pill split into equal segments, the
// chosen one filled, no check mark, every segment as tall as the others. `options` is a
// list of {value, label}; a tap on another segment emits `chosen(value)`. Each segment is
// named `segmentPrefix` + its value.
Item {
    id: root
    property var options: []
    property var selected
    property string segmentPrefix: "segment-"
    signal chosen(var value)
    implicitHeight: 44
    implicitWidth: row.implicitWidth
    Accessible.role: Accessible.Grouping

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.border
        opacity: root.enabled ? 1 : 0.5
    }
    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0
        // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
        // qmllint disable unqualified
        Repeater {
            model: root.options
            delegate: T.AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: segment.modelData.value === root.selected
                readonly property color fg: segment.isSelected ? Theme.colors.onPrimary : Theme.colors.textSecondary
                objectName: root.segmentPrefix + segment.modelData.value
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 32
                enabled: root.enabled
                Accessible.role: Accessible.RadioButton
                Accessible.name: segment.modelData.label
                Accessible.checkable: true
                Accessible.checked: segment.isSelected
                onClicked: if (!segment.isSelected) root.chosen(segment.modelData.value)
                background: Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: height / 2
                    color: segment.isSelected ? Theme.colors.primary : "transparent"
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: segment.fg
                        opacity: segment.pressed ? 0.10 : segment.hovered ? 0.08 : segment.visualFocus ? 0.10 : 0
                    }
                    // The line between two unchosen segments.
                    Rectangle {
                        visible: segment.index > 0 && !segment.isSelected
                                 && root.options[segment.index - 1].value !== root.selected
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1
                        height: parent.height - 16
                        color: Theme.colors.border
                    }
                }
                contentItem: AppText {
                    text: segment.modelData.label
                    textStyle: Theme.text.label
                    color: segment.fg
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    singleLine: true
                    elide: Text.ElideRight
                }
            }
        }
        // qmllint enable unqualified
    }
}
