import QtQuick
import Korvane.Frame

// A report that failed with nothing to show; `error` is {icon, text}, `retry` a function.
ReportMessagePanel {
    id: root
    property var error: ({})
    property string retryLabel
    property var retry: null
    objectName: "report-error-panel"
    iconName: root.error.icon || ""
    body: root.error.text || ""
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    action: Component {
        AppButton {
            label: root.retryLabel
            iconName: "refresh"
            filled: false
            handler: root.retry
        }
    }
    // qmllint enable unqualified
}
