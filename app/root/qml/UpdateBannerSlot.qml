import QtQuick

// Where the update banner goes: the settings module's banner, loaded by its address
// like the screens, folding to nothing while no update is offered.
Item {
    id: slot
    property var app
    implicitHeight: loader.implicitHeight
    clip: true
    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: slot.height
        Component.onCompleted: if (slot.app) setSource(slot.app.screenUrl("UpdateBanner"), { app: slot.app })
    }
}
