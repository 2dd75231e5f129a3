import QtQuick
import Korvane.Frame

// "Exception": a visit let in by the desk's override.
Rectangle {
    property string label
    implicitWidth: t.implicitWidth + 16
    implicitHeight: t.implicitHeight + 8
    color: Qt.rgba(Theme.colors.warning.r, Theme.colors.warning.g, Theme.colors.warning.b, 0.12)
    border.width: 1
    border.color: Theme.colors.warning
    radius: 4
    AppText {
        id: t
        anchors.centerIn: parent
        text: parent.label
        textStyle: Theme.text.caption
        color: Theme.colors.warning
        singleLine: true
    }
}
