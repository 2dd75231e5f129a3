import QtQuick
import Korvane.Frame

// Members with a running subscription and no recent check-in.
ReportPageScreen {
    id: screen
    pageName: "inactive"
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
