import QtQuick
import Korvane.Frame
import Korvane.Root

// One page of a navigator: the route's screen, framed to phone width where the
// route asks, sliding and fading as a detail page.
Item {
    id: page
    required property AppRootController app
    property var entry: ({})
    readonly property bool isShell: false
    readonly property bool detail: entry.detail === true
    // Animated by the stack views' transitions.
    property real enter: 1.0
    property real covered: 0.0

    opacity: detail ? Ui.slideOpacity(Ui.ease(enter), Ui.ease(covered)) : 1.0
    transform: Translate {
        x: page.detail ? Ui.slideOffset(Ui.ease(page.enter), Ui.ease(page.covered), Theme.arabic) : 0
    }

    NarrowPageFrame {
        anchors.fill: parent
        active: page.entry.framed === true
        Loader {
            id: loader
            anchors.fill: parent
            Component.onCompleted: setSource(page.app.screenUrl(page.entry.screen),
                                             { app: page.app, entry: page.entry, args: page.entry.args })
        }
    }
}
