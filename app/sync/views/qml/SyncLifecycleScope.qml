import QtQuick
import Korvane.Sync

// Wraps the shell's content and runs the sync scheduler while it is shown and the app
// is not hidden; it starts after the first frame has been drawn.
Item {
    id: scope
    required property var app
    property bool firstFrameDrawn: false

    SyncLifecycleController {
        app: scope.app
        shown: scope.firstFrameDrawn && scope.visible
    }
    Connections {
        target: scope.Window.window
        enabled: !scope.firstFrameDrawn
        function onFrameSwapped() { scope.firstFrameDrawn = true }
    }
    Component.onCompleted: if (!scope.Window.window) scope.firstFrameDrawn = true
}
