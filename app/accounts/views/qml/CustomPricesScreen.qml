import QtQuick
import Korvane.Accounts

// Subscriptions of the Accounts period sold at a price other than the plan's.
ReportPageScreen {
    id: screen
    pageName: "custom-prices"
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    header: Component {
        // The Accounts period: changing it here changes it there too.
        Item {
            implicitHeight: picker.implicitHeight + 16
            PeriodPicker {
                id: picker
                app: screen.app
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                anchors.topMargin: 8
            }
        }
    }
    // qmllint enable unqualified
}
