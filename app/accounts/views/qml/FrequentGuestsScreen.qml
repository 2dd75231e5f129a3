import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Drop-in guests who came often in a month, month by month.
ReportPageScreen {
    id: screen
    pageName: "guests"
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    header: Component {
        ColumnLayout {
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8; Layout.rightMargin: 8; Layout.topMargin: 8
                IconButton {
                    objectName: "guests-previous-month"
                    iconName: "chevron-back"
                    tooltip: screen.controller.texts.previousMonth || ""
                    handler: function() { screen.controller.previousMonth() }
                }
                AppText {
                    objectName: "guests-month"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.controller.header.month || ""
                    textStyle: Theme.text.subtitle
                }
                IconButton {
                    objectName: "guests-next-month"
                    iconName: "chevron"
                    enabled: screen.controller.header.nextEnabled === true
                    opacity: enabled ? 1 : 0.38
                    tooltip: screen.controller.texts.nextMonth || ""
                    handler: function() { screen.controller.nextMonth() }
                }
            }
            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.bottomMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller.header.text || ""
                color: Theme.colors.textSecondary
                wrapMode: Text.WordWrap
            }
        }
    }
    // qmllint enable unqualified
}
