import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Members whose subscription ends within the week.
ReportPageScreen {
    id: screen
    pageName: "expiring"
    header: Component {
        AppText {
            objectName: "report-header"
            leftPadding: 16; rightPadding: 16; topPadding: 12
            text: screen.controller.header.text || ""
            color: Theme.colors.textSecondary
            wrapMode: Text.WordWrap
        }
    }
}
