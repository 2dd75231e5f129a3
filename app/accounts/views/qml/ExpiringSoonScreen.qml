import QtQuick
import Korvane.Frame

// Members whose subscription ends within the week.
ReportPageScreen {
    id: screen
    pageName: "expiring"
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    header: Component {
        AppText {
            objectName: "report-header"
            leftPadding: 16; rightPadding: 16; topPadding: 12
            text: screen.controller.header.text || ""
            color: Theme.colors.textSecondary
            wrapMode: Text.WordWrap
        }
    }
    // qmllint enable unqualified
}
