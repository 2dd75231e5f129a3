import QtQuick
import QtQuick.Layouts
import Korvane.Frame

RowLayout {
    height: 64
    spacing: 16
    SkeletonBox { boxWidth: 40; boxHeight: 40; boxRadius: 9999; Layout.preferredWidth: 40 }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SkeletonBox { boxWidth: 160; boxHeight: 16; boxRadius: 10; Layout.preferredWidth: 160 }
        SkeletonBox { boxWidth: 96; boxHeight: 12; boxRadius: 10; Layout.preferredWidth: 96 }
    }
}
