import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A report page's body: the header, then the caption and rows (a divider between two
// rows), the empty note, the error panel or the loading rows, as `page` says. Only the
// rows in view exist; pulling down past the top reloads.
Item {
    id: root
    property var page: null
    property Component header: null
    property Component footer: null
    signal rowOpened(string route)
    readonly property string mode: root.page ? root.page.mode : "loading"
    readonly property var pageTexts: root.page ? root.page.texts : ({})

    ListView {
        id: list
        objectName: "report-list"
        anchors.fill: parent
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        onDragEnded: if (verticalOvershoot < -72 && root.page) root.page.refresh()
        model: root.page ? root.page.rows : null

        // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
        // qmllint disable unqualified
        header: ColumnLayout {
            width: ListView.view.width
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
        }
        delegate: ColumnLayout {
            id: holder
            required property int index
            required property string title
            required property string subtitle
            required property string detail
            required property string detailIcon
            required property string detailColor
            required property string trailing
            required property string trailingColor
            required property string avatarId
            required property string avatarName
            required property string route
            required property bool tappable
            width: ListView.view.width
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
                title: holder.title
                subtitle: holder.subtitle
                detail: holder.detail
                detailIcon: holder.detailIcon
                detailColor: holder.detailColor
                trailing: holder.trailing
                trailingColor: holder.trailingColor
                avatarId: holder.avatarId
                avatarName: holder.avatarName
                route: holder.route
                tappable: holder.tappable
                onOpened: function(route) { root.rowOpened(route) }
            }
        }
        footer: ColumnLayout {
            width: ListView.view.width
            spacing: 0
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
        // qmllint enable unqualified
    }
    Spinner {
        objectName: "report-refreshing"
        visible: root.page !== null && root.page.refreshing
        color: Theme.colors.textSecondary
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
    }
}
