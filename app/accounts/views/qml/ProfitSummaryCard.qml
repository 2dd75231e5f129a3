import QtQuick
import QtQuick.Layouts

// The period's net as the headline, then the revenue, expenses and counts two by two.
ColumnLayout {
    id: root
    property var profit: ({})
    spacing: 8
    ReportStatTile {
        objectName: "profit-headline"
        Layout.fillWidth: true
        tile: root.profit.headline || ({})
    }
    Repeater {
        model: root.profit.rows || []
        delegate: RowLayout {
            id: pair
            required property var modelData
            Layout.fillWidth: true
            spacing: 8
            ReportStatTile { Layout.fillWidth: true; Layout.fillHeight: true; Layout.preferredWidth: 1; tile: pair.modelData[0] }
            ReportStatTile { Layout.fillWidth: true; Layout.fillHeight: true; Layout.preferredWidth: 1; tile: pair.modelData[1] }
        }
    }
}
