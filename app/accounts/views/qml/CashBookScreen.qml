import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// One day's cash movements and the cash count. Pulling down past the top reloads.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    property alias controller: book
    readonly property var t: book.texts
    readonly property var header: book.header
    CashBookController { id: book; app: screen.app }

    AppBar {
        id: bar
        scrolledUnder: !list.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: book.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Flickable {
        id: list
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        onDragEnded: if (contentY < -72) book.refresh()

        Spinner {
            objectName: "report-refreshing"
            visible: book.refreshing
            color: Theme.colors.textSecondary
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8 - list.contentY
        }
        ColumnLayout {
            id: column
            width: list.width
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8; Layout.rightMargin: 8; Layout.topMargin: 8
                IconButton {
                    objectName: "cash-book-previous-day"
                    iconName: "chevron-back"
                    tooltip: screen.t.previousDay || ""
                    handler: function() { book.previousDay() }
                }
                Item { Layout.fillWidth: true; implicitHeight: dayButton.implicitHeight }
                AppButton {
                    id: dayButton
                    objectName: "cash-book-day"
                    filled: false
                    iconName: "calendar"
                    label: screen.header.day || ""
                    handler: function() { screen.openDayPicker() }
                }
                Item { Layout.fillWidth: true; implicitHeight: dayButton.implicitHeight }
                IconButton {
                    objectName: "cash-book-next-day"
                    iconName: "chevron"
                    enabled: screen.header.nextEnabled === true
                    opacity: enabled ? 1 : 0.38
                    tooltip: screen.t.nextDay || ""
                    handler: function() { book.nextDay() }
                }
            }
            FreshnessCaption {
                visible: book.mode === "rows" || book.mode === "empty"
                caption: book.caption
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8; Layout.bottomMargin: 8
            }
            Repeater {
                model: book.rows
                delegate: ColumnLayout {
                    id: holder
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Rectangle {
                        visible: holder.index > 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 16; Layout.rightMargin: 16
                        implicitHeight: 1
                        color: Theme.colors.border
                    }
                    CashBookEntryTile {
                        objectName: "cash-book-entry"
                        Layout.fillWidth: true
                        Layout.minimumHeight: 64
                        Layout.leftMargin: 16; Layout.rightMargin: 16
                        entry: holder.modelData
                    }
                }
            }
            CashCountPanel {
                objectName: "cash-count-panel"
                visible: book.mode === "rows"
                count: book.count
                texts: screen.t
                countedText: book.countedText
                onCountedEdited: function(text) { book.countedText = text }
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 16
            }
            EmptyStateNote {
                objectName: "report-empty"
                visible: book.mode === "empty"
                note: book.empty
                Layout.fillWidth: true
                Layout.margins: 32
            }
            ReportErrorPanel {
                visible: book.mode === "error"
                title: screen.t.errorTitle || ""
                retryLabel: screen.t.tryAgain || ""
                error: book.error
                retry: function() { book.refresh() }
                Layout.fillWidth: true
                Layout.margins: 32
            }
            ReportLoadingSkeleton {
                objectName: "report-loading"
                visible: book.mode === "loading"
                count: 6
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    function openDayPicker() {
        book.openDayPicker(dayPicker.model)
        dayPicker.open()
    }
    CalendarDatePicker {
        id: dayPicker
        app: screen.app
        onPicked: function(isoDate) { book.dayPicked(isoDate) }
    }
}
