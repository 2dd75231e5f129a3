import QtQuick
import QtQuick.Controls.Basic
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

    SnackBarHost { area: routerView.contentArea }

    PromptSheet {
        id: sheet
        onFinished: (requestId, result) => Messenger.finishPrompt(requestId, result)
    }
    Connections {
        target: Messenger
        function onPromptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage, cancelLabel) {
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

    StartupFailure {
        objectName: "startup-failure"
        anchors.fill: parent
        visible: root.app.startupFailure !== ""
        message: root.app.startupFailure
    }
}
