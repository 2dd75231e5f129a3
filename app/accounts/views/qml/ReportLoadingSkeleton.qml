import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Placeholder rows while a report loads for the first time.
ColumnLayout {
    id: root
    property int count: 6
    spacing: 0
    Repeater {
        model: root.count
        SkeletonListRow { Layout.fillWidth: true; Layout.preferredHeight: 64 }
    }
}
