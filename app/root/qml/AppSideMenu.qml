import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The side menu of wide windows: the logo, then one item per tab.
Rectangle {
    id: menu
    property var items: []
    property int selectedIndex: 0
    property bool expanded: false
    signal tapped(int index)
    color: Theme.colors.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.leftMargin: menu.expanded ? 16 : 8
        anchors.rightMargin: menu.expanded ? 16 : 8
        spacing: 8
        BrandLogo {
            Layout.alignment: menu.expanded ? Qt.AlignLeft : Qt.AlignHCenter
            Layout.leftMargin: menu.expanded ? 8 : 0
            Layout.bottomMargin: 16
            logoHeight: menu.expanded ? 32 : 40
            markOnly: !menu.expanded
        }
        // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
        // qmllint disable unqualified
        Repeater {
            model: menu.items
            SideMenuItem {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                label: modelData.label
                iconName: modelData.icon
                selected: index === menu.selectedIndex
                expanded: menu.expanded
                onTapped: menu.tapped(index)
            }
        }
        // qmllint enable unqualified
        Item { Layout.fillHeight: true }
    }
}
