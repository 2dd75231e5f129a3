import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Members with a running subscription and no recent check-in.
ReportPageScreen {
    id: screen
    pageName: "inactive"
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
