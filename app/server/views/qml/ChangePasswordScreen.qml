import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server

// A new password: forced after a temporary one (framed, the only way on) or
// voluntary from the settings (closes after success).
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    readonly property bool forced: screen.args ? screen.args.forced === true : false
    ChangePasswordController {
        id: change
        app: screen.app
        forced: screen.forced
        onCloseRequested: if (screen.app) screen.app.router.pop()
    }
    readonly property var t: change.texts
    property bool hidden: true
    function submit() { change.submit(current.text, fresh.text, confirmation.text) }

    // The voluntary page's bar stands where every page's does, the form under it.
    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        visible: !screen.forced
        height: visible ? implicitHeight : 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.appBarTitle || ""
        backLabel: screen.app ? screen.app.texts.back : ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 520)
            x: (flick.width - width) / 2
            y: screen.forced ? 24 : 16
            spacing: 12
            BrandLogo { visible: screen.forced; logoHeight: 48 }
            AppText {
                visible: screen.forced
                Layout.fillWidth: true
                text: screen.t.title || ""
                textStyle: Theme.text.displaySmall
            }
            AppText {
                visible: screen.forced
                Layout.fillWidth: true
                text: screen.t.subtitle || ""
                color: Theme.colors.textMuted
                wrapMode: Text.WordWrap
            }
            PasswordField {
                id: current
                Layout.fillWidth: true
                label: screen.t.current || ""
                errorText: change.currentError
                enabled: !change.busy
                hidden: screen.hidden
                showToggle: false
                field.onAccepted: fresh.field.forceActiveFocus()
            }
            PasswordField {
                id: fresh
                Layout.fillWidth: true
                label: screen.t.fresh || ""
                supportingText: screen.t.freshHint || ""
                errorText: change.newError
                enabled: !change.busy
                hidden: screen.hidden
                showLabel: screen.t.showPassword || ""
                hideLabel: screen.t.hidePassword || ""
                onToggled: screen.hidden = !screen.hidden
                field.onAccepted: confirmation.field.forceActiveFocus()
            }
            PasswordField {
                id: confirmation
                Layout.fillWidth: true
                label: screen.t.confirm || ""
                errorText: change.confirmError
                enabled: !change.busy
                hidden: screen.hidden
                showToggle: false
                field.onAccepted: screen.submit()
            }
            AppText {
                Layout.fillWidth: true
                visible: change.errorText !== ""
                text: change.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
            }
            AppButton {
                Layout.fillWidth: true
                expand: true
                busy: change.busy
                label: screen.t.save || ""
                handler: function() { screen.submit() }
            }
        }
    }
}
