import QtQuick
import Korvane.Frame
import Korvane.Root

// The splash until the session screens arrive: the mark assembles over 2 s while
// the start-up work runs; the app moves on when both are done (at most 6 s).
Rectangle {
    id: splash
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    color: "#161616"
    BrandMarkPainter {
        id: mark
        anchors.fill: parent
        Accessible.ignored: true
        objectName: "splash-mark"
        NumberAnimation on progress {
            from: Theme.reduceMotion ? 1 : 0
            to: 1
            duration: Theme.reduceMotion ? 0 : 2000
        }
    }
    Component.onCompleted: if (app) app.runSplash(Theme.reduceMotion ? 400 : 2000)
}
