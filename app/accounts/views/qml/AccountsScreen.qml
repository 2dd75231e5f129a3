import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// The owner's money page: the period, the currency, the summary, the chart and the
// links to the report pages. Pulling down past the top refreshes.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    AccountsScreenController { id: accounts; app: screen.app }
    property alias accounts: accounts
    readonly property var t: accounts.texts

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
    }
    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        onDragEnded: if (contentY < -72) accounts.refresh()
        Spinner {
            visible: accounts.refreshing
            color: Theme.colors.textSecondary
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8 - flick.contentY
        }
        ColumnLayout {
            id: column
            width: flick.width
            spacing: 12
            PeriodPicker {
                app: screen.app
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8
            }
            ChoiceChipBar {
                objectName: "accounts-currency-chips"
                visible: accounts.showCurrencyChips
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                options: accounts.currencyChips
                selected: accounts.currency
                Accessible.name: screen.t.currency || ""
                onChosen: function(value) { accounts.chooseCurrency(value) }
            }
            // The summary.
            ColumnLayout {
                visible: accounts.summaryMode === "data"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                spacing: 12
                FreshnessCaption { Layout.fillWidth: true; caption: accounts.summaryCaption }
                AppText {
                    objectName: "accounts-nothing-recorded"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: accounts.summaryNote
                    textStyle: Theme.text.caption
                    color: Theme.colors.textSecondary
                    wrapMode: Text.WordWrap
                }
                ProfitSummaryCard { Layout.fillWidth: true; profit: accounts.profit }
                DashboardFigures {
                    visible: accounts.hasFigures
                    Layout.fillWidth: true
                    figures: accounts.figures
                }
            }
            BorderedPanel {
                visible: accounts.summaryMode === "error"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                implicitHeight: summaryError.implicitHeight + 2 * padding
                ReportErrorPanel {
                    id: summaryError
                    width: parent.width
                    title: screen.t.errorTitle || ""
                    retryLabel: screen.t.tryAgain || ""
                    error: accounts.summaryError
                    retry: function() { accounts.refresh() }
                }
            }
            AccountsLoadingSkeleton {
                visible: accounts.summaryMode === "loading"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            // The chart.
            AppText {
                objectName: "accounts-chart-note"
                visible: accounts.chartMode === "singleDay"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                text: screen.t.chartNote || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textMuted
                wrapMode: Text.WordWrap
            }
            ColumnLayout {
                visible: accounts.chartMode === "data"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                spacing: 8
                RevenueChart {
                    Layout.fillWidth: true
                    app: screen.app
                    report: accounts.revenue
                    currency: accounts.currency
                }
                FreshnessCaption { Layout.fillWidth: true; caption: accounts.chartCaption }
            }
            BorderedPanel {
                visible: accounts.chartMode === "error"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                implicitHeight: chartError.implicitHeight + 2 * padding
                ReportErrorPanel {
                    id: chartError
                    width: parent.width
                    title: screen.t.errorTitle || ""
                    retryLabel: screen.t.tryAgain || ""
                    error: accounts.chartError
                    retry: function() { accounts.refresh() }
                }
            }
            SkeletonBox {
                visible: accounts.chartMode === "loading"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                Layout.preferredHeight: 220
                boxHeight: 220
                boxRadius: 24
            }
            // The report pages.
            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8
                text: screen.t.details || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
                // qmllint disable unqualified
                Repeater {
                    model: accounts.links
                    delegate: NavigationTile {
                        required property var modelData
                        Layout.fillWidth: true
                        iconName: modelData.icon
                        title: modelData.title
                        route: modelData.route
                        router: screen.app ? screen.app.router : null
                    }
                }
                // qmllint enable unqualified
            }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
