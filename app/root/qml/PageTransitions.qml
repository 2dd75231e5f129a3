pragma Singleton
import QtQuick
import Korvane.Frame

// The detail page transitions: the page's own animation and the covering page's,
// both 200 ms, forwards and in reverse.
QtObject {
    readonly property Transition pushEnter: Transition {
        NumberAnimation { property: "enter"; from: 0; to: 1; duration: Theme.motionDuration(200) }
    }
    readonly property Transition pushExit: Transition {
        NumberAnimation { property: "covered"; from: 0; to: 1; duration: Theme.motionDuration(200) }
    }
    readonly property Transition popEnter: Transition {
        NumberAnimation { property: "covered"; from: 1; to: 0; duration: Theme.motionDuration(200) }
    }
    readonly property Transition popExit: Transition {
        NumberAnimation { property: "enter"; from: 1; to: 0; duration: Theme.motionDuration(200) }
    }
}
