import QtQuick
import QtQuick.Shapes
import Korvane.Frame

// An outlined pill with a moon and "Dormant": large on the member page, compact in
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
        Item {
            width: tag.iconSize
            height: tag.iconSize
            anchors.verticalCenter: parent.verticalCenter
            Shape {
                width: 24; height: 24
                scale: tag.iconSize / 24
                transformOrigin: Item.TopLeft
                ShapePath {
                    strokeColor: tag.tone
                    strokeWidth: 1.8
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: "M20 14.5A8.5 8.5 0 1 1 9.5 4A6.8 6.8 0 0 0 20 14.5Z" }
                }
            }
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: tag.label
            textStyle: tag.large ? Theme.text.label : Theme.text.caption
            color: tag.tone
        }
    }
}
