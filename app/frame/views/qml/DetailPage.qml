import QtQuick
import Korvane.Frame

// A page pushed over another: it slides 30 px in from the end side while fading
// in; when covered it moves 30 px toward the start side and fades out.
Item {
    id: page
    // Eased progress of this page's own animation and of the page covering it.
    property real enter: 1.0
    property real covered: 0.0
    readonly property bool rtl: Theme.arabic
    opacity: Ui.slideOpacity(Ui.ease(enter), Ui.ease(covered))
    transform: Translate { x: Ui.slideOffset(Ui.ease(page.enter), Ui.ease(page.covered), page.rtl) }
}
