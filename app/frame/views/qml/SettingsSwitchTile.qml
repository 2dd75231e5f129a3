import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A settings row with a switch; `toggled(bool)` carries the new value. The switch always
// shows `value`: a tap only asks for the change, which shows once `value` follows.
Item {
    id: root
    property string iconName
    property string title
    property string subtitle
    property bool value: false
    property bool disabled: false
    signal toggled(bool value)
    implicitHeight: Math.max(64, row.implicitHeight + 16)
    implicitWidth: row.implicitWidth + 32
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.rightMargin: 16
        spacing: 16
        AppIcon { name: root.iconName; implicitWidth: 20; implicitHeight: 20; color: Theme.colors.textSecondary; visible: root.iconName !== "" }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText { Layout.fillWidth: true; text: root.title; textStyle: Theme.text.body }
            AppText { Layout.fillWidth: true; visible: root.subtitle !== ""; text: root.subtitle; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
        }
        AppSwitch {
            checked: root.value
            enabled: !root.disabled
            onToggled: {
                const wanted = checked
                checked = Qt.binding(function() { return root.value })
                root.toggled(wanted)
            }
        }
    }
}
