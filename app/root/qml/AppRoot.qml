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
    property PromptSheet sheet: null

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

    // The snack bars, the prompt sheet and the failure screen are made when first needed:
    // the splash shows none of them, and making them held up its first frame.
    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    Loader {
        id: snackHost
        anchors.fill: parent
        active: false
        sourceComponent: SnackBarHost { area: routerView.contentArea }
        Component.onCompleted: if (Messenger.snackVisible) active = true
    }
    Component {
        id: sheetComponent
        PromptSheet {
            onFinished: (requestId, result) => Messenger.finishPrompt(requestId, result)
        }
    }
    Connections {
        target: Messenger
        function onSnackChanged() {
            if (Messenger.snackVisible) snackHost.active = true
        }
        function onPromptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage, cancelLabel) {
            if (!root.sheet) root.sheet = sheetComponent.createObject(root)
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
        active: root.app.startupFailure !== ""
        sourceComponent: StartupFailure {
            objectName: "startup-failure"
            message: root.app.startupFailure
        }
    }
    // qmllint enable unqualified
}
