import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// Today's check-ins and drop-ins, newest first, in a sheet from the bottom of the
// window; its handle drags it between a quarter and the full height.
BottomSheet {
    id: sheet
    required property TodayController today
    readonly property var t: today.texts
    objectName: "today-sheet"
    height: parent ? parent.height * drag.fraction : 400
    onAboutToShow: drag.opened()
    SheetDrag { id: drag; initial: 0.6; minimum: 0.25; maximum: 1.0 }
    function roleColor(r) {
        switch (r) {
        case "success": return Theme.colors.success
        case "danger": return Theme.colors.danger
        case "info": return Theme.colors.info
        case "textSecondary": return Theme.colors.textSecondary
        default: return Theme.colors.neutral
        }
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        // The handle and the header drag the sheet between its heights.
        ColumnLayout {
            objectName: "today-sheet-handle"
            Layout.fillWidth: true
            spacing: 8
            DragHandler {
                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        drag.begin()
                    } else if (drag.end()) {
                        sheet.close()
                    }
                }
                onTranslationChanged: drag.moveTo(translation.y, sheet.parent ? sheet.parent.height : 0)
            }
            AppText { Layout.fillWidth: true; text: sheet.t.title || ""; textStyle: Theme.text.title }
            AppText {
                objectName: "today-sheet-gender-split"
                Layout.fillWidth: true
                visible: sheet.today.hasVisits
                text: sheet.today.splitText
                color: Theme.colors.textSecondary
            }
        }
        AppText {
            visible: !sheet.today.hasVisits
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: sheet.t.empty || ""
            color: Theme.colors.textSecondary
        }
        ListView {
            visible: sheet.today.hasVisits
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            model: sheet.today.entries
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
            // qmllint disable unqualified
            delegate: RowLayout {
                id: visit
                required property bool dropIn
                required property string name
                required property string title
                required property string subtitle
                required property string trailing
                required property string resultLabel
                required property string resultRole
                required property bool exception
                width: ListView.view.width
                height: 56
                spacing: 12
                MemberAvatar { visible: !visit.dropIn; name: visit.name; size: 40 }
                Item {
                    visible: visit.dropIn
                    Layout.preferredWidth: 40; Layout.preferredHeight: 40
                    AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "ticket"; color: Theme.colors.textSecondary }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    AppText { Layout.fillWidth: true; text: visit.title; singleLine: true; elide: Text.ElideRight }
                    AppText { Layout.fillWidth: true; text: visit.subtitle; textStyle: Theme.text.caption; color: Theme.colors.textSecondary; singleLine: true }
                }
                ExceptionBadge { visible: visit.exception; label: sheet.t.exception || "" }
                AppText {
                    visible: !visit.dropIn
                    text: visit.resultLabel
                    color: sheet.roleColor(visit.resultRole)
                    textStyle: Theme.text.caption
                }
                AppText { visible: visit.dropIn; text: visit.trailing; textStyle: Theme.text.label }
            }
            // qmllint enable unqualified
        }
    }
}
