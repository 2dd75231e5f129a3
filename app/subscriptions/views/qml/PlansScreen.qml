import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Subscriptions

// The gym's plans, active ones first; a tile opens the editor, the button adds a plan.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    PlansController { id: plans; app: screen.app }
    property alias plans: plans
    readonly property var t: plans.texts

    // A tile inside a holder: a search by object name reaches it there.
    component PlanRow: Item {
        id: holder
        required property var modelData
        signal chosen(var planId)
        Layout.fillWidth: true
        implicitHeight: tile.height
        PlanTile {
            id: tile
            width: holder.width
            plan: holder.modelData
            onClicked: holder.chosen(holder.modelData.planId)
        }
    }

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Column {
            visible: plans.body === "loading"
            width: parent.width
            topPadding: 8
            spacing: 8
            leftPadding: 16; rightPadding: 16
            Repeater { model: 3; SkeletonListRow { width: parent.width - 32 } }
        }
        AppText {
            visible: plans.body === "failure"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 520)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.t.failure || ""
            color: Theme.colors.textSecondary
        }
        ColumnLayout {
            visible: plans.body === "empty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            spacing: 16
            AppIcon { name: "price-tag"; color: Theme.colors.textSecondary; Layout.preferredWidth: 48; Layout.preferredHeight: 48; Layout.alignment: Qt.AlignHCenter }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.t.empty || ""
                color: Theme.colors.textSecondary
            }
        }
        Flickable {
            id: flick
            visible: plans.body === "list"
            anchors.fill: parent
            clip: true
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: T.ScrollBar {}
            ColumnLayout {
                id: list
                width: flick.width
                spacing: 0
                PlansCurrencyNotice {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: text === "" ? 0 : 8
                    text: plans.noticeText
                    closeLabel: screen.t.closeNotice || ""
                    onDismissRequested: plans.dismissNotice()
                }
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
                // qmllint disable unqualified
                SectionHeader {
                    objectName: "plans-active-header"
                    visible: plans.activePlans.length > 0
                    Layout.fillWidth: true
                    title: screen.t.active || ""
                }
                Repeater {
                    model: plans.activePlans
                    delegate: PlanRow { onChosen: function(planId) { editorSheet.openFor(planId) } }
                }
                SectionHeader {
                    objectName: "plans-inactive-header"
                    visible: plans.inactivePlans.length > 0
                    Layout.fillWidth: true
                    title: screen.t.inactive || ""
                }
                Repeater {
                    model: plans.inactivePlans
                    delegate: PlanRow { onChosen: function(planId) { editorSheet.openFor(planId) } }
                }
                // qmllint enable unqualified
                // Room under the last row for the floating button.
                Item { Layout.preferredHeight: 80 }
            }
        }
    }
    AppButton {
        objectName: "plans-add"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 24
        // One line whatever the language: as wide as its icon and label.
        width: Math.ceil(implicitWidth) + 2
        iconName: "plus"
        label: screen.t.addPlan || ""
        handler: function() { editorSheet.openFor(0) }
    }
    PlanEditorSheet { id: editorSheet; app: screen.app }
}
