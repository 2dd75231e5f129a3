import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Placeholders in the shape of the profit card while the summary loads.
ColumnLayout {
    id: root
    spacing: 8
    component PlaceholderCard: Rectangle {
        radius: 24
        color: Theme.colors.fill
        border.width: 1
        border.color: Theme.colors.border
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 16
            spacing: 8
            SkeletonBox { boxWidth: 80; boxHeight: 12; boxRadius: 10; Layout.preferredWidth: 80 }
            SkeletonBox { boxWidth: 120; boxHeight: 24; boxRadius: 10; Layout.preferredWidth: 120 }
        }
    }
    PlaceholderCard { Layout.fillWidth: true; Layout.preferredHeight: 104 }
    Repeater {
        model: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlaceholderCard { Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.preferredHeight: 88 }
            PlaceholderCard { Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.preferredHeight: 88 }
        }
    }
}
