import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A label in a 104 px column and its value beside it, 10 px of room below.
Item {
    id: root
    property string label
    property string value
    implicitHeight: row.implicitHeight + 10

    RowLayout {
        id: row
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12
        AppText {
            Layout.preferredWidth: 104
            Layout.maximumWidth: 104
            Layout.alignment: Qt.AlignTop
            text: root.label
            color: Theme.colors.textSecondary
        }
        AppText {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.value
        }
    }
}
