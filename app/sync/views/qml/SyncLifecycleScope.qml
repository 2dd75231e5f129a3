import QtQuick
import Korvane.Sync

// Wraps the shell's content and runs the sync scheduler from its first frame for as long
// as it exists and the app is in the foreground. A page pushed over the shell (a receipt,
// a member page) hides it but must not pause the sync.
Item {
    id: scope
    required property var app
    property bool firstFrameDrawn: false

    SyncLifecycleController {
        app: scope.app
        shown: scope.firstFrameDrawn
    }
    Connections {
        target: scope.Window.window
        enabled: !scope.firstFrameDrawn
        function onFrameSwapped() { scope.firstFrameDrawn = true }
    }
    Component.onCompleted: if (!scope.Window.window) scope.firstFrameDrawn = true
}
