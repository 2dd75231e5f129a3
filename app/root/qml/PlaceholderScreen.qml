import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root
import Korvane.Server

// A screen not built yet: its title and its route.
Item {
    id: screen
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 8
        Row {
            spacing: 8
            AppButton {
                visible: screen.entry.detail === true
                filled: false
                iconName: "back"
                label: screen.app ? screen.app.texts.back : ""
                handler: function() { screen.app.router.pop() }
            }
        }
        AppText {
            width: parent.width
            text: screen.entry.screen || ""
            textStyle: Theme.text.displaySmall
        }
        AppText {
            width: parent.width
            text: "\u2066" + (screen.entry.location || "") + "\u2069"
            textStyle: Theme.text.body
            color: Theme.colors.textSecondary
        }
        AppText {
            width: parent.width
            text: screen.app ? screen.app.texts.comingSoon : ""
            textStyle: Theme.text.caption
            color: Theme.colors.textMuted
        }
        // Until the settings list arrives, its Sign out row lives here.
        AppButton {
            visible: screen.entry.screen === "SettingsScreen"
            filled: false
            iconName: "logout"
            label: Theme.arabic ? "تسجيل الخروج" : "Sign out"
            handler: function() { signOutSheet.ask() }
        }
    }
    SignOutSheet { id: signOutSheet; app: screen.app }
}
