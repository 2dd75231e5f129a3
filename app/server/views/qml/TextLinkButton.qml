import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// A text-only button that keeps its label on one line.
T.Button {
    id: root
    property string label
    property var handler: null
    // Holds a function: Qt 6.4 has no function-typed property for qmllint to check.
    onClicked: if (handler) handler() // qmllint disable type
    padding: 8
    Accessible.name: label
    contentItem: AppText {
        text: root.label
        textStyle: Theme.text.label
        wrapMode: Text.NoWrap
        color: root.enabled ? Theme.colors.primary : Theme.colors.textDisabled
    }
    background: Rectangle {
        radius: 8
        color: Theme.colors.text
        opacity: root.pressed ? 0.10 : root.hovered ? 0.06 : 0
    }
}
