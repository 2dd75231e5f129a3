import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// The bottom navigation bar of narrow windows.
Rectangle {
    id: bar
    property var items: []
    property int selectedIndex: 0
    signal tapped(int index)
    implicitHeight: 72
    SnackBar.keepClear: true
    color: Theme.colors.surface
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.colors.border }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
        // qmllint disable unqualified
        Repeater {
            model: bar.items
            T.AbstractButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.selectedIndex
                readonly property color fg: selected ? Theme.colors.text : Theme.colors.textMuted
                Layout.fillWidth: true
                Layout.fillHeight: true
                Accessible.name: modelData.label
                onClicked: bar.tapped(index)
                contentItem: ColumnLayout {
                    spacing: 4
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 64; implicitHeight: 32; radius: 16
                        color: tab.selected ? Theme.colors.fill : "transparent"
                        AppIcon { anchors.centerIn: parent; name: tab.modelData.icon; filled: tab.selected; color: tab.fg; width: 22; height: 22 }
                    }
                    AppText {
                        Layout.alignment: Qt.AlignHCenter
                        text: tab.modelData.label
                        textStyle: Theme.text.caption
                        singleLine: true
                        color: tab.fg
                    }
                }
            }
        // qmllint enable unqualified
        }
    }
}
