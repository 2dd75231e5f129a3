import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A member's membership state as a pill; `chip` comes from the controller.
Rectangle {
    id: root
    property var chip: ({})
    property bool large: false
    readonly property color tone: roleColor(chip.colorRole || "neutral")
    readonly property int padH: large ? 16 : 10
    readonly property int padV: large ? 8 : 4
    function roleColor(r) {
        switch (r) {
        case "success": return Theme.colors.success
        case "warning": return Theme.colors.warning
        case "danger": return Theme.colors.danger
        case "dangerStrong": return Theme.colors.dangerStrong
        case "info": return Theme.colors.info
        case "textSecondary": return Theme.colors.textSecondary
        default: return Theme.colors.neutral
        }
    }
    implicitWidth: row.implicitWidth + 2 * padH
    implicitHeight: row.implicitHeight + 2 * padV
    width: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    border.width: 1
    border.color: roleColor(chip.borderRole || chip.colorRole || "neutral")
    Row {
        id: row
        x: root.padH
        y: root.padV
        spacing: root.large ? 8 : 4
        AppIcon {
            visible: (root.chip.icon || "") !== ""
            name: root.chip.icon || ""
            color: root.tone
            width: root.large ? 18 : 14
            height: width
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: root.chip.text || ""
            textStyle: root.large ? Theme.text.label : Theme.text.caption
            color: root.tone
            singleLine: true
            elide: Text.ElideRight
        }
    }
}
