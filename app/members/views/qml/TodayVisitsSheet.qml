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
    contentItem: ColumnLayout {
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
            AppText { Layout.fillWidth: true; text: sheet.today.texts.title || ""; textStyle: Theme.text.title }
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
            text: sheet.today.texts.empty || ""
            color: Theme.colors.textSecondary
        }
        ListView {
            visible: sheet.today.hasVisits
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            model: sheet.today.entries
            delegate: RowLayout {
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
                MemberAvatar { visible: !dropIn; name: parent.name; size: 40 }
                Item {
                    visible: dropIn
                    Layout.preferredWidth: 40; Layout.preferredHeight: 40
                    AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "ticket"; color: Theme.colors.textSecondary }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    AppText { Layout.fillWidth: true; text: title; singleLine: true; elide: Text.ElideRight }
                    AppText { Layout.fillWidth: true; text: subtitle; textStyle: Theme.text.caption; color: Theme.colors.textSecondary; singleLine: true }
                }
                ExceptionBadge { visible: exception; label: sheet.today.texts.exception || "" }
                AppText {
                    visible: !dropIn
                    text: resultLabel
                    color: sheet.roleColor(resultRole)
                    textStyle: Theme.text.caption
                }
                AppText { visible: dropIn; text: trailing; textStyle: Theme.text.label }
            }
        }
    }
}
