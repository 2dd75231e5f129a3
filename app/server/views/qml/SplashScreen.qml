import QtQuick
import Korvane.Frame
import Korvane.Server

// The brand mark assembling while the start-up work runs; the controller decides
// when the app moves on.
Rectangle {
    id: splash
    property QtObject app
    property var entry: ({})
    property var args: ({})
    color: "#161616"
    SplashController { id: controller; app: splash.app }
    BrandMarkPainter {
        id: mark
        // Only the mark's own box is painted, not the whole window: a third of the texture
        // to paint and upload at each frame of the intro, with the same pixels.
        readonly property rect box: boxIn(splash.width, splash.height)
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        objectName: "splash-mark"
        Accessible.ignored: true
        progress: Theme.reduceMotion ? 1 : 0
        NumberAnimation on progress {
            id: intro
            running: false
            from: 0
            to: 1
            duration: 2000
            onFinished: controller.introAnimationEnded()
        }
    }
    Component.onCompleted: {
        controller.startIntro(Theme.reduceMotion)
        if (!Theme.reduceMotion) intro.start()
    }
}
