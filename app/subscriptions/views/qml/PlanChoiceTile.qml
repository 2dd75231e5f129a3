import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame

// One plan to choose: a radio mark, the name with its audience, the length, and the price.
T.AbstractButton {
    id: root
    property string name
    property string audience: "all"
    property string days
    property string price
    property bool chosen: false
    checkable: false
    checked: chosen
    Accessible.role: Accessible.RadioButton
    Accessible.name: name + ", " + days + ", " + price
    Accessible.checkable: true
    Accessible.checked: chosen
    implicitHeight: Math.max(64, row.implicitHeight + 20)
    leftPadding: 16; rightPadding: 16
    background: Rectangle {
        radius: 12
        color: root.chosen ? Theme.alpha(Theme.colors.primary, 0.08) : "transparent"
        border.width: 1
        border.color: root.chosen ? Theme.colors.primary : Theme.colors.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.text
            opacity: root.pressed ? 0.10 : root.hovered || root.visualFocus ? 0.06 : 0
        }
    }
    // Its parts refer to each other by id, which creates it at once instead of deferred.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 12
        AppIcon {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            name: root.chosen ? "radio-on" : "radio-off"
            color: root.chosen ? Theme.colors.primary : Theme.colors.textSecondary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlanNameWithAudience { Layout.fillWidth: true; name: root.name; audience: root.audience }
            AppText { Layout.fillWidth: true; text: root.days; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
        }
        AppText { Layout.alignment: Qt.AlignVCenter; text: root.price; textStyle: Theme.text.label }
    }
}
