import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// The revenue card: a title with the chart/table switch, then the legend, the amount
// axis beside a plot that scrolls sideways when its slots do not fit, and the selected
// period's line; or the same points as a table. The model decides every value.
Rectangle {
    id: card
    property var app
    property var report
    property string currency
    readonly property alias model: chart
    readonly property bool rightToLeft: LayoutMirroring.enabled
    readonly property var t: chart.texts
    objectName: "revenue-chart"
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border
    radius: 24
    implicitHeight: body.implicitHeight + 32

    RevenueChartModel {
        id: chart
        app: card.app
        report: card.report
        currency: card.currency
        tableFont: Theme.text.caption.font
    }
    Component.onCompleted: chart.startReveal()

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    ColumnLayout { // qmllint disable deferred-property-id
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText {
                Layout.fillWidth: true
                text: card.t.title || ""
                textStyle: Theme.text.subtitle
                singleLine: true
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "revenue-toggle"
                visible: !chart.empty
                filled: false
                label: chart.toggleText
                iconName: chart.toggleIcon
                handler: function() { chart.toggleTable() }
            }
        }

        AppText {
            objectName: "revenue-empty"
            visible: chart.empty
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            text: card.t.empty || ""
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
        }

        Flow {
            objectName: "revenue-legend"
            visible: !chart.empty && !chart.showTable
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: [
                    { label: card.t.subscriptions || "", color: Theme.colors.text },
                    { label: card.t.daily || "", color: Theme.colors.textSecondary },
                    { label: card.t.expenses || "", color: Theme.colors.textMuted }
                ]
                // 16 pixels between items, 6 between lines: the gap after each item is its own.
                delegate: Item {
                    id: legendItem
                    required property var modelData
                    implicitWidth: legendRow.implicitWidth + 16
                    implicitHeight: legendRow.implicitHeight
                    Row {
                        id: legendRow
                        anchors.left: parent.left
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12; height: 12; radius: 4
                            color: legendItem.modelData.color
                        }
                        AppText {
                            text: legendItem.modelData.label
                            textStyle: Theme.text.caption
                            color: Theme.colors.textSecondary
                            singleLine: true
                        }
                    }
                }
            }
        }

        Item {
            id: chartArea
            objectName: "revenue-plot-area"
            readonly property var plotLayout: chart.layoutFor(width)
            visible: !chart.empty && !chart.showTable
            Layout.fillWidth: true
            implicitHeight: 200
            Accessible.role: Accessible.Chart
            Accessible.name: card.t.description || ""

            ChartAxisPainter {
                id: axis
                objectName: "revenue-axis"
                anchors.left: parent.left
                width: 48
                height: 200
                series: chart.series
                rightToLeft: card.rightToLeft
                labelFont: Theme.text.caption.font
                labelColor: Theme.colors.textMuted
            }
            Flickable {
                id: plot
                objectName: "revenue-plot"
                anchors.left: axis.right
                anchors.right: parent.right
                height: 200
                clip: true
                contentWidth: chartArea.plotLayout.contentWidth
                contentHeight: 200
                interactive: chartArea.plotLayout.scrolls
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                // The first slot is at the start side: the right end in Arabic.
                function showStart() { contentX = card.rightToLeft ? Math.max(0, contentWidth - width) : 0 }
                onContentWidthChanged: showStart()
                onWidthChanged: showStart()
                MouseArea {
                    objectName: "revenue-plot-taps"
                    width: plot.contentWidth
                    height: 200
                    onPressed: function(mouse) { chart.tap(mouse.x, plot.contentWidth, card.rightToLeft) }
                }
            }
            RevenueBarsPainter {
                objectName: "revenue-bars"
                anchors.fill: plot
                series: chart.series
                progress: chart.progress
                rightToLeft: card.rightToLeft
                selected: chart.selected
                contentX: plot.contentX
                contentWidth: plot.contentWidth
                subscriptionsColor: Theme.colors.text
                dailyColor: Theme.colors.textSecondary
                expensesColor: Theme.colors.textMuted
                gridColor: Theme.colors.border
                highlightColor: Theme.colors.fill
                labelFont: Theme.text.caption.font
                labelColor: Theme.colors.textMuted
            }
        }

        AppText {
            objectName: "revenue-selection"
            visible: !chart.showTable && chart.selectionLine !== ""
            Layout.fillWidth: true
            text: chart.selectionLine
            textStyle: Theme.text.caption
            color: Theme.colors.text
        }

        PeriodTable {
            objectName: "period-table"
            visible: !chart.empty && chart.showTable
            Layout.fillWidth: true
            rows: chart.tableRows
            widths: chart.tableColumnWidths
            heads: [card.t.period || "", card.t.subscriptions || "", card.t.daily || "",
                    card.t.expenses || "", card.t.net || ""]
        }
    }
}
