import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Accounts

// The expenses of the Accounts period, by category, with their totals; the owner records,
// edits and deletes them here. Pulling down past the top asks for a sync.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    property alias controller: expenses
    readonly property var t: expenses.texts
    property var actionRow: ({})
    ExpensesController { id: expenses; app: screen.app }

    AppBar {
        id: bar
        scrolledUnder: !list.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: expenses.title
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Flickable {
        id: list
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: addBar.top
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        onDragEnded: if (contentY < -72) expenses.refresh()

        Spinner {
            objectName: "expenses-refreshing"
            visible: expenses.refreshing
            color: Theme.colors.textSecondary
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8 - list.contentY
        }
        ColumnLayout {
            id: column
            width: list.width
            spacing: 0
            PeriodPicker {
                app: screen.app
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8
            }
            ChoiceChipBar {
                objectName: "expenses-category-chips"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 8
                options: expenses.filters
                selected: expenses.filter
                onChosen: function(value) { expenses.chooseFilter(value) }
            }
            Item { Layout.preferredHeight: 12 }
            BorderedPanel {
                objectName: "expenses-period-total"
                visible: expenses.mode === "rows"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                implicitHeight: totalLines.implicitHeight + 2 * padding
                ColumnLayout {
                    id: totalLines
                    width: parent.width
                    spacing: 4
                    AppText {
                        Layout.fillWidth: true
                        text: screen.t.periodTotal || ""
                        textStyle: Theme.text.caption
                        color: Theme.colors.textSecondary
                    }
                    Repeater {
                        model: expenses.totals
                        delegate: AppText {
                            id: totalLine
                            required property string modelData
                            objectName: "expenses-total-line"
                            Layout.fillWidth: true
                            text: totalLine.modelData
                            textStyle: Theme.text.title
                            singleLine: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 8; visible: expenses.mode === "rows" }
            // Qt 6.4's qmllint reports this file's ids as unqualified inside the delegate.
            // qmllint disable unqualified
            Repeater {
                model: expenses.rows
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
                    ExpenseTile {
                        objectName: holder.modelData.key
                        Layout.fillWidth: true
                        row: holder.modelData
                        texts: screen.t
                        tappable: expenses.rowsOpen
                        onOpened: screen.openActions(holder.modelData)
                    }
                }
            }
            // qmllint enable unqualified
            EmptyStateNote {
                objectName: "expenses-empty"
                visible: expenses.mode === "empty"
                note: expenses.empty
                Layout.fillWidth: true
                Layout.margins: 32
            }
            ReportErrorPanel {
                visible: expenses.mode === "error"
                title: screen.t.errorTitle || ""
                retryLabel: screen.t.tryAgain || ""
                error: expenses.error
                retry: function() { expenses.retry() }
                Layout.fillWidth: true
                Layout.margins: 32
            }
            ReportLoadingSkeleton {
                objectName: "expenses-loading"
                visible: expenses.mode === "loading"
                count: 6
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
    Item {
        id: addBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitHeight: addButton.implicitHeight + 32
        AppButton {
            id: addButton
            objectName: "expenses-add"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16; anchors.rightMargin: 16
            expand: true
            iconName: "plus"
            label: screen.t.addExpense || ""
            handler: function() { screen.openForm(null) }
        }
    }
    ExpenseActionsSheet {
        id: actionsSheet
        texts: screen.t
        onChosen: function(action) {
            if (action === "edit") screen.openForm(screen.actionRow)
            else if (action === "delete") deleteSheet.open()
        }
    }
    ExpenseDeleteSheet {
        id: deleteSheet
        texts: screen.t
        onConfirmed: expenses.deleteExpense(screen.actionRow.id || "")
    }

    function openActions(row) {
        if (!expenses.rowsOpen) return
        screen.actionRow = row
        actionsSheet.open()
    }
    function openForm(row) {
        if (row && row.id) formSheet.openEdit(row.id)
        else formSheet.openNew()
    }
    ExpenseFormSheet {
        id: formSheet
        app: screen.app
        onSaved: function(edited) { expenses.formClosed(true, edited) }
    }
}
