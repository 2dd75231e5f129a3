import QtQuick
import Korvane.Frame

// An outlined pill with a sleep icon and "Dormant": large on the member page, compact in
// the list.
Rectangle {
    id: tag
    property string label
    property bool large: false
    readonly property int iconSize: large ? 18 : 14
    readonly property color tone: Theme.colors.textSecondary
    implicitWidth: row.implicitWidth + (large ? 20 : 12)
    implicitHeight: row.implicitHeight + (large ? 8 : 4)
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: tone
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Row {
        id: row
        anchors.centerIn: parent
        spacing: tag.large ? 6 : 4
        AppIcon {
            width: tag.iconSize
            height: tag.iconSize
            anchors.verticalCenter: parent.verticalCenter
            name: "dormant"
            color: tag.tone
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: tag.label
            textStyle: tag.large ? Theme.text.label : Theme.text.caption
            color: tag.tone
        }
    }
}
