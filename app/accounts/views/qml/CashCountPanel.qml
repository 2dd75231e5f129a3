import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The day's totals and the cash count: every line a label at the start and a value at
// the end; the counted field recomputes the status line at each change.
BorderedPanel {
    id: root
    property var count: ({})
    property var texts: ({})
    property string countedText
    signal countedEdited(string text)
    function tone(role, fallback) {
        switch (role) {
        case "danger": return Theme.colors.danger
        case "warning": return Theme.colors.warning
        case "success": return Theme.colors.success
        case "muted": return Theme.colors.textMuted
        }
        return fallback
    }
    readonly property var status: root.count.status || ({})
    implicitHeight: lines.implicitHeight + 2 * padding

    component Line: RowLayout {
        id: line
        property var line: ({})
        property var textStyle: Theme.text.body
        readonly property color valueColor: line.line.color === "danger" ? Theme.colors.danger : Theme.colors.text
        Layout.fillWidth: true
        Layout.topMargin: 4; Layout.bottomMargin: 4
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: line.line.label || ""
            color: Theme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        AppText {
            text: line.line.value || ""
            textStyle: line.textStyle
            color: line.valueColor
            singleLine: true
        }
    }

    ColumnLayout {
        id: lines
        width: parent.width
        spacing: 0
        Repeater {
            model: root.count.movements || []
            delegate: Line {
                required property var modelData
                line: modelData
            }
        }
        Line {
            objectName: "cash-count-day-total"
            line: root.count.dayTotal || ({})
            textStyle: Theme.text.title
        }
        ColumnLayout {
            objectName: "cash-count-staff"
            visible: (root.count.staff || []).length > 0
            Layout.fillWidth: true
            spacing: 0
            Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.border }
            AppText {
                Layout.fillWidth: true
                text: root.texts.byStaff || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            Repeater {
                model: root.count.staff || []
                delegate: Line {
                    required property var modelData
                    line: modelData
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.border }
        AppText {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            text: root.texts.cashCount || ""
            textStyle: Theme.text.subtitle
        }
        Line {
            objectName: "cash-count-expected"
            line: root.count.expected || ({})
        }
        AppTextField {
            id: countedField
            objectName: "cash-count-field"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: root.texts.countedLabel || ""
            suffixText: root.count.symbol || ""
            ltr: true
            text: root.countedText
            field.inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Connections {
            target: countedField.field
            function onTextEdited() { root.countedEdited(countedField.text) }
        }
        RowLayout {
            objectName: "cash-count-status"
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            AppIcon {
                name: root.status.icon || ""
                color: root.tone(root.status.color || "", Theme.colors.textMuted)
                implicitWidth: 18; implicitHeight: 18
                Layout.preferredWidth: 18; Layout.preferredHeight: 18
            }
            AppText {
                objectName: "cash-count-status-text"
                Layout.fillWidth: true
                text: root.status.text || ""
                color: root.tone(root.status.color || "", Theme.colors.textMuted)
                wrapMode: Text.Wrap
            }
        }
    }
}
