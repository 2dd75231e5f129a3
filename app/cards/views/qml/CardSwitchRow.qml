import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A setting with a switch at its end; a tap anywhere on the row switches it.
// `toggled(bool)` carries the new value; the row shows `value`, so a refused change
// springs back.
T.ItemDelegate {
    id: root
    property string title
    property string subtitle
    property bool value: false
    signal toggled(bool value)
    implicitHeight: Math.max(64, implicitContentHeight + 16)
    leftPadding: 16
    rightPadding: 16
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.title
    Accessible.checkable: true
    Accessible.checked: root.value
    onClicked: root.toggled(!root.value)
    background: Rectangle {
        color: root.pressed ? Theme.alpha(Theme.colors.text, 0.08)
                            : root.hovered ? Theme.alpha(Theme.colors.text, 0.04) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText { Layout.fillWidth: true; text: root.title; textStyle: Theme.text.body; wrapMode: Text.WordWrap }
            AppText {
                Layout.fillWidth: true
                visible: root.subtitle !== ""
                text: root.subtitle
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                wrapMode: Text.WordWrap
            }
        }
        AppSwitch {
            checked: root.value
            onToggled: root.toggled(checked)
        }
    }
}
