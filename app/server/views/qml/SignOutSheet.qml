import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server

// The sign-out confirmation: the count of unsent operations read once when asked.
BottomSheet {
    id: sheet
    property var app
    SignOutController { id: signOut; app: sheet.app; onReadyChanged: if (ready) sheet.open() }
    readonly property var t: signOut.texts
    // Reads the count, then opens.
    function ask() { signOut.prepare() }
    // Opens with a given count (screen renderings).
    function showCount(n) { signOut.showCount(n) }
    objectName: "signout-sheet"
    contentItem: ColumnLayout {
        spacing: 12
        AppText { Layout.fillWidth: true; text: sheet.t.title || ""; textStyle: Theme.text.title }
        AppText {
            objectName: "signout-message"
            Layout.fillWidth: true
            text: signOut.message
            wrapMode: Text.WordWrap
            // The count is a qint64, a type Qt 6.4's qmllint has no description of.
            color: signOut.count > 0 ? Theme.colors.danger : Theme.colors.textSecondary // qmllint disable type
        }
        AppButton {
            Layout.fillWidth: true; expand: true
            label: sheet.t.cancel || ""
            handler: function() { sheet.close() }
        }
        AppButton {
            Layout.fillWidth: true; expand: true; filled: false
            iconName: "logout"
            label: signOut.confirmLabel
            handler: function() { sheet.close(); signOut.confirm() }
        }
    }
}
