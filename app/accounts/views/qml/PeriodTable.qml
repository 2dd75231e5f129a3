import QtQuick
import Korvane.Frame

// The revenue points as a table: a head row, one row per point, one-pixel lines between
// rows and no outer border. Columns are as wide as their widest cell; the table scrolls
// sideways when wider than the card.
Flickable {
    id: table
    property var rows: []
    property var widths: []
    property var heads: []
    readonly property var keys: ["period", "subscriptions", "daily", "expenses", "net"]
    implicitHeight: lines.implicitHeight
    contentWidth: Math.max(width, lines.implicitWidth)
    contentHeight: lines.implicitHeight
    clip: true
    interactive: lines.implicitWidth > width
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds

    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    component Cell: AppText {
        required property int column
        width: table.widths[column] || 0
        leftPadding: 12
        rightPadding: 12
        singleLine: true
        textStyle: Theme.text.caption
        // The period at the start side, amounts at the end.
        horizontalAlignment: column === 0 ? Text.AlignLeft : Text.AlignRight
    }
    // qmllint enable unqualified

    Item {
        width: table.contentWidth
        height: lines.implicitHeight
        Column {
            id: lines
            anchors.left: parent.left
            Row {
                objectName: "period-table-head"
                height: 36
                Repeater {
                    model: table.heads
                    delegate: Cell {
                        required property var modelData
                        required property int index
                        column: index
                        height: 36
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        color: Theme.colors.textSecondary
                    }
                }
            }
            Repeater {
                model: table.rows
                // qmllint disable unqualified
                delegate: Column {
                    id: rowItem
                    required property var modelData
                    required property int index
                    Rectangle {
                        width: rowCells.implicitWidth
                        height: 1
                        color: Theme.colors.border
                    }
                    Row {
                        id: rowCells
                        objectName: "period-table-row-" + rowItem.index
                        height: 36
                        Repeater {
                            model: table.keys
                            delegate: Cell {
                                required property var modelData
                                required property int index
                                objectName: "period-table-" + modelData
                                column: index
                                height: 36
                                verticalAlignment: Text.AlignVCenter
                                text: rowItem.modelData[modelData]
                                color: modelData === "net" && rowItem.modelData.negative ? Theme.colors.danger
                                                                                         : Theme.colors.text
                            }
                        }
                    }
                }
                // qmllint enable unqualified
            }
        }
    }
}
