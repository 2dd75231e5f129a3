import QtQuick
import Korvane.Frame

// A shared element on its way: the target's picture over the window, from the place
// it left to wherever the target is now (it may still be sliding in), then gone. The
// target itself stays hidden until it lands.
ShaderEffectSource {
    id: flight
    property Item target
    property rect from
    property real progress
    objectName: "hero-flight"
    sourceItem: target
    hideSource: true
    live: true
    smooth: true
    z: 1000
    x: from.x; y: from.y; width: from.width; height: from.height

    function place() {
        if (!target) { flight.destroy(); return }
        const to = target.mapToItem(null, 0, 0, target.width, target.height)
        const p = Ui.ease(progress)
        x = from.x + (to.x - from.x) * p
        y = from.y + (to.y - from.y) * p
        width = from.width + (to.width - from.width) * p
        height = from.height + (to.height - from.height) * p
    }
    onProgressChanged: place()
    onTargetChanged: if (!target) flight.destroy()
    NumberAnimation on progress {
        from: 0; to: 1
        duration: Theme.motion
        onFinished: flight.destroy()
    }
}
