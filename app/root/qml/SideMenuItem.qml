import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

T.AbstractButton {
    id: item
    property string label
    property string iconName
    property bool selected: false
    property bool expanded: false
    signal tapped()
    readonly property color fg: selected ? Theme.colors.text : Theme.colors.textSecondary
    implicitHeight: Math.max(48, implicitContentHeight + 16)
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected
    onClicked: tapped()

    background: Rectangle {
        radius: 12
        color: item.selected ? Theme.colors.fill : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.motion } }
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: item.expanded ? row.implicitHeight : column.implicitHeight
        RowLayout {
            id: row
            visible: item.expanded
            anchors.fill: parent
            anchors.leftMargin: 12; anchors.rightMargin: 12
            spacing: 12
            AppIcon { name: item.iconName; filled: item.selected; color: item.fg; implicitWidth: 20; implicitHeight: 20 }
            AppText {
                Layout.fillWidth: true
                text: item.label
                textStyle: Theme.text.label
                singleLine: true
                color: item.fg
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            id: column
            visible: !item.expanded
            anchors.centerIn: parent
            width: parent.width
            spacing: 4
            AppIcon { Layout.alignment: Qt.AlignHCenter; name: item.iconName; filled: item.selected; color: item.fg; implicitWidth: 20; implicitHeight: 20 }
            AppText {
                Layout.fillWidth: true
                text: item.label
                textStyle: Theme.text.caption
                color: item.fg
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
