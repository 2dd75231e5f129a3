import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// A read-only field showing a time-zone name left to right with a clock icon; a tap
// runs `tapHandler`, which is null while the field may not be changed.
ColumnLayout {
    id: root
    property string label
    property string value
    property string error
    property var tapHandler: null
    spacing: 4
    AppText {
        Layout.fillWidth: true
        text: root.label
        textStyle: Theme.text.caption
        color: Theme.colors.textSecondary
    }
    T.AbstractButton {
        id: button
        objectName: "timezone-button"
        Layout.fillWidth: true
        implicitHeight: 50
        enabled: root.tapHandler !== null
        leftPadding: 16
        rightPadding: 16
        // Holds a function: Qt 6.4 has no function-typed property for qmllint to check.
        onClicked: if (root.tapHandler) root.tapHandler() // qmllint disable type
        background: Rectangle {
            radius: 10
            color: Theme.colors.fill
            border.width: 1
            border.color: root.error !== "" ? Theme.colors.dangerStrong : button.activeFocus ? Theme.colors.text : Theme.colors.border
        }
        contentItem: RowLayout {
            spacing: 8
            // A zone name reads left to right in both languages.
            AppText {
                property bool keepsDirection: true
                Layout.fillWidth: true
                text: root.value
                singleLine: true
                elide: Text.ElideRight
                LayoutMirroring.enabled: false
                horizontalAlignment: Theme.arabic ? Text.AlignRight : Text.AlignLeft
            }
            AppIcon { name: "schedule"; color: Theme.colors.textSecondary; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
        }
    }
    AppText {
        visible: root.error !== ""
        Layout.fillWidth: true
        text: root.error
        textStyle: Theme.text.caption
        color: Theme.colors.danger
    }
}
