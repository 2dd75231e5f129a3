import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The time-zone sheet: 0.8 of the window's height, a search field on top, the zones
// under it; a tap closes the sheet and gives that zone.
BottomSheet {
    id: sheet
    objectName: "timezone-picker"
    property string searchHint
    signal chosen(string zone)
    TimeZonePickerState { id: zones; english: !Theme.arabic }
    property alias zones: zones
    implicitHeight: parent ? parent.height * 0.8 : 600

    function openFor(current) {
        zones.open(current)
        search.text = ""
        open()
        search.field.forceActiveFocus()
        // The current zone in sight, marked.
        list.positionViewAtIndex(Math.max(0, zones.currentIndex), ListView.Center)
    }

    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
        AppTextField {
            id: search
            objectName: "timezone-search"
            Layout.fillWidth: true
            hint: sheet.searchHint
            endInset: 28
            field.onTextChanged: zones.search(search.field.text)
            AppIcon {
                parent: search.field
                name: "search"
                color: Theme.colors.textSecondary
                width: 20; height: 20
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ListView {
            id: list
            objectName: "timezone-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: zones.rows
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
            // qmllint disable unqualified
            delegate: ItemDelegateRow {
                required property var modelData
                width: list.width
                zone: modelData.zone
                place: modelData.place
                selected: modelData.zone === zones.current
                onClicked: { sheet.chosen(modelData.zone); sheet.close() }
            }
            // qmllint enable unqualified
            AppText {
                objectName: "timezone-empty"
                visible: text !== ""
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                text: zones.emptyText
                color: Theme.colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    component ItemDelegateRow: MouseArea {
        id: row
        property string zone
        property string place
        property bool selected: false
        implicitHeight: 60
        Rectangle { anchors.fill: parent; radius: 8; color: Theme.colors.text; opacity: row.selected ? 0.08 : 0 }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // A zone name reads left to right in both languages.
                AppText {
                    property bool keepsDirection: true
                    Layout.fillWidth: true
                    text: row.zone
                    singleLine: true
                    elide: Text.ElideRight
                    color: row.selected ? Theme.colors.primary : Theme.colors.text
                }
                AppText {
                    Layout.fillWidth: true
                    text: row.place
                    textStyle: Theme.text.caption
                    singleLine: true
                    elide: Text.ElideRight
                    color: Theme.colors.textSecondary
                }
            }
            AppIcon {
                visible: row.selected
                name: "check"
                color: Theme.colors.primary
                Layout.preferredWidth: 20; Layout.preferredHeight: 20
            }
        }
    }
}
