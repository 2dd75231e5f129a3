import QtQuick
import QtQuick.Controls as C
import Korvane.Frame
import Korvane.Root

// The root view: the router's content under three app-wide behaviours (Escape as
// back, a tap on empty space drops the focus, text at its designed size), the
// snack bars and prompt sheets, right to left in Arabic.
Item {
    id: root
    required property AppRootController app
    LayoutMirroring.enabled: Theme.arabic
    LayoutMirroring.childrenInherit: true
    // Made at the first prompt.
    property var sheet: null

    Rectangle { anchors.fill: parent; color: Theme.colors.background }

    function inPopup(item) {
        for (let p = item; p; p = p.parent) {
            if (p === C.Overlay.overlay) return true
        }
        return false
    }

    // Taps no control claims land here and drop the keyboard focus.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: root.app.backRequested()
    }
    Shortcut {
        sequences: ["Escape"]
        autoRepeat: true
        context: Qt.ApplicationShortcut
        // An open sheet takes Escape for itself: two shortcuts on one key would cancel
        // each other out and nothing would close.
        enabled: !root.inPopup(root.Window.activeFocusItem)
        onActivated: root.app.escapePressed()
    }

    RouterView {
        id: routerView
        anchors.fill: parent
        app: root.app
        enabled: root.app.startupFailure === ""
    }

    // The snack bars, the prompt sheet and the failure screen are loaded by their URLs when
    // first needed: the splash shows none of them, and loading them held up its first frame.
    Loader {
        id: snackHost
        anchors.fill: parent
        property bool wanted: false
        Component.onCompleted: wanted = Messenger.snackVisible
        source: wanted ? "qrc:/qt/qml/Korvane/Frame/qml/SnackBarHost.qml" : ""
        onLoaded: item.area = Qt.binding(() => routerView.contentArea)
    }
    Connections {
        target: Messenger
        // Once shown, the host stays.
        function onSnackChanged() {
            if (Messenger.snackVisible) snackHost.wanted = true
        }
        function onPromptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage, cancelLabel) {
            if (!root.sheet) {
                root.sheet = Qt.createComponent("qrc:/qt/qml/Korvane/Frame/qml/PromptSheet.qml").createObject(root)
                root.sheet.finished.connect((requestId, result) => Messenger.finishPrompt(requestId, result))
            }
            const sheet = root.sheet
            sheet.requestId = id
            sheet.title = title
            sheet.message = message
            sheet.confirmLabel = confirmLabel
            sheet.fieldLabel = fieldLabel
            sheet.requiredMessage = requiredMessage
            sheet.cancelLabel = cancelLabel
            sheet.open()
        }
    }

    Loader {
        anchors.fill: parent
        source: root.app.startupFailure !== "" ? "StartupFailure.qml" : ""
        onLoaded: item.message = Qt.binding(() => root.app.startupFailure)
    }
}
