import QtQuick
import Korvane.Frame

// Stacks its children; a change of `currentIndex` fades the old child out over the
// first 35 % and the new one in, growing from 92 %, over the rest. Every child
// stays alive so each keeps its state.
Item {
    id: stack
    property int currentIndex: 0
    property int previousIndex: -1
    property real progress: 1.0
    readonly property bool animating: anim.running
    readonly property real t: Ui.ease(progress)
    clip: true

    onCurrentIndexChanged: {
        if (currentIndex === previousIndexShadow) return
        previousIndex = previousIndexShadow
        previousIndexShadow = currentIndex
        anim.stop()
        anim.duration = Theme.motionDuration(200)
        progress = 0
        anim.start()
    }
    // The index shown before the latest change (set once at start, not bound).
    property int previousIndexShadow: -1
    Component.onCompleted: {
        previousIndexShadow = currentIndex
        previousIndex = currentIndex
    }
    NumberAnimation { id: anim; target: stack; property: "progress"; from: 0; to: 1 }

    // Children call this to bind their look.
    function childVisible(i) { return i === currentIndex || (animating && i === previousIndex) }
    function childOpacity(i) { return Ui.fadeOpacity(i === currentIndex, animating, t) }
    function childScale(i) { return Ui.fadeScale(i === currentIndex, animating, t) }
}
