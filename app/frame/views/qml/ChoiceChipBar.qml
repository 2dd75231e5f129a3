import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// A scrolling row of choice chips. `options` is a list of {value, label}, with an
// optional leading `icon` name and an optional `objectName`; tapping any chip, the
// selected one too, emits `chosen(value)`.
ListView {
    id: root
    property var options: []
    property var selected
    signal chosen(var value)
    orientation: ListView.Horizontal
    spacing: 8
    implicitHeight: 40
    clip: true
    model: options
    delegate: T.AbstractButton {
        id: chip
        required property var modelData
        // Read by the layout checks: the view makes its chips in a different order per direction.
        required property int index
        objectName: chip.modelData.objectName || ""
        readonly property bool isSelected: chip.modelData.value === root.selected
        readonly property color fg: isSelected ? Theme.colors.text : Theme.colors.textSecondary
        height: 36
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        leftPadding: 12; rightPadding: 12
        onClicked: chip.ListView.view.chosen(chip.modelData.value)
        background: Rectangle {
            radius: height / 2
            color: chip.isSelected ? Theme.colors.fill : "transparent"
            border.width: 1
            border.color: chip.isSelected ? Theme.colors.text : Theme.colors.border
        }
        contentItem: Row {
            spacing: 6
            AppIcon {
                visible: !!chip.modelData.icon
                name: chip.modelData.icon || ""
                width: 16; height: 16
                anchors.verticalCenter: parent.verticalCenter
                color: chip.fg
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.modelData.label
                textStyle: chip.isSelected ? Theme.text.label : Theme.text.caption
                color: chip.fg
                singleLine: true
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
