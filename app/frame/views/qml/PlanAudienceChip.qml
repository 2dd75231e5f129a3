import QtQuick
import Korvane.Frame

// The audience of a plan as a pill; nothing for "all".
Rectangle {
    property string audience: "all"
    property string labelText: ""
    visible: audience !== "all"
    implicitWidth: visible ? chipText.implicitWidth + 20 : 0
    implicitHeight: visible ? chipText.implicitHeight + 4 : 0
    radius: height / 2
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border
    AppText {
        id: chipText
        anchors.centerIn: parent
        text: parent.labelText !== "" ? parent.labelText : Ui.audience(parent.audience, !Theme.arabic)
        textStyle: Theme.text.caption
        color: Theme.colors.textSecondary
        wrapMode: Text.NoWrap
    }
}
