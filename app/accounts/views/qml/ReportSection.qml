import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A report page's body: the header, then the caption and rows (a divider between two
// rows), the empty note, the error panel or the loading rows, as `page` says. Pulling
// down past the top reloads.
Flickable {
    id: root
    property var page: null
    property Component header: null
    property Component footer: null
    signal rowOpened(string route)
    readonly property string mode: root.page ? root.page.mode : "loading"
    readonly property var pageTexts: root.page ? root.page.texts : ({})
    clip: true
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.DragOverBounds
    T.ScrollBar.vertical: T.ScrollBar {}
    onDragEnded: if (contentY < -72 && root.page) root.page.refresh()

    Spinner {
        objectName: "report-refreshing"
        visible: root.page !== null && root.page.refreshing
        color: Theme.colors.textSecondary
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8 - root.contentY
    }
    ColumnLayout {
        id: column
        width: root.width
        spacing: 0
        Loader {
            Layout.fillWidth: true
            active: root.header !== null
            visible: active
            sourceComponent: root.header
        }
        FreshnessCaption {
            visible: root.mode === "rows" || root.mode === "empty"
            caption: root.page ? root.page.caption : ({})
            Layout.fillWidth: true
            Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8; Layout.bottomMargin: 8
        }
        Repeater {
            model: root.mode === "rows" ? root.page.rows : []
            delegate: ColumnLayout {
                id: holder
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: holder.index > 0
                    objectName: "report-divider"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16; Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.colors.border
                }
                ReportRowTile {
                    objectName: "report-row"
                    Layout.fillWidth: true
                    row: holder.modelData
                    onOpened: function(route) { root.rowOpened(route) }
                }
            }
        }
        Loader {
            Layout.fillWidth: true
            active: root.footer !== null && root.mode === "rows"
            visible: active
            sourceComponent: root.footer
        }
        EmptyStateNote {
            objectName: "report-empty"
            visible: root.mode === "empty"
            note: root.page ? root.page.empty : ({})
            Layout.fillWidth: true
            Layout.margins: 32
        }
        ReportErrorPanel {
            visible: root.mode === "error"
            title: root.pageTexts.errorTitle || ""
            retryLabel: root.pageTexts.tryAgain || ""
            error: root.page ? root.page.error : ({})
            retry: function() { if (root.page) root.page.refresh() }
            Layout.fillWidth: true
            Layout.margins: 32
        }
        ReportLoadingSkeleton {
            objectName: "report-loading"
            visible: root.mode === "loading"
            count: 6
            Layout.fillWidth: true
            Layout.leftMargin: 16; Layout.rightMargin: 16
        }
        Item { Layout.preferredHeight: 24 }
    }
}
