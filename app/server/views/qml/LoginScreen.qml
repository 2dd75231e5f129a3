import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server

// The sign-in page: phone, password, recovery sheet; the controller decides.
Item {
    id: screen
    property QtObject app
    property var entry: ({})
    property var args: ({})
    LoginController { id: login; app: screen.app }
    readonly property var t: login.texts
    property bool hidden: true

    TextLinkButton {
        id: languageButton
        anchors.top: parent.top
        anchors.right: parent.right  // the end side: mirrored in Arabic
        anchors.margins: 12
        label: screen.t.otherLanguage || ""
        handler: function() { login.switchLanguage() }
    }
    Flickable {
        anchors.top: languageButton.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            x: 24
            width: parent.width - 48
            spacing: 12
            BrandLogo { logoHeight: 48 }
            AppText { Layout.fillWidth: true; text: screen.t.title || ""; textStyle: Theme.text.displaySmall }
            AppText {
                Layout.fillWidth: true
                text: screen.t.subtitle || ""
                color: Theme.colors.textMuted
                wrapMode: Text.WordWrap
            }
            PhoneField {
                id: phone
                Layout.fillWidth: true
                country: login.country
                label: screen.t.phoneLabel || ""
                hint: screen.t.phoneHint || ""
                errorText: login.phoneError
                enabled: !login.busy
                onSubmitted: password.field.forceActiveFocus()
            }
            PasswordField {
                id: password
                Layout.fillWidth: true
                label: screen.t.passwordLabel || ""
                errorText: login.passwordError
                enabled: !login.busy
                hidden: screen.hidden
                showLabel: screen.t.showPassword || ""
                hideLabel: screen.t.hidePassword || ""
                onToggled: screen.hidden = !screen.hidden
                field.onAccepted: login.submit(phone.text, password.text)
            }
            TextLinkButton {
                objectName: "login-forgot-password"
                Layout.alignment: Qt.AlignRight
                enabled: !login.busy
                label: screen.t.forgot || ""
                handler: function() { recovery.open() }
            }
            AppText {
                Layout.fillWidth: true
                visible: login.errorText !== ""
                text: login.errorText
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "login-submit"
                Layout.fillWidth: true
                expand: true
                busy: login.busy
                enabled: !login.busy
                label: screen.t.signIn || ""
                handler: function() { login.submit(phone.text, password.text) }
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                TextLinkButton {
                    objectName: "login-privacy"; label: screen.t.privacy || ""
                    handler: function() { if (screen.app) screen.app.router.push("/legal/privacy") }
                }
                AppText { text: "·"; anchors.verticalCenter: parent.verticalCenter }
                TextLinkButton {
                    objectName: "login-terms"; label: screen.t.terms || ""
                    handler: function() { if (screen.app) screen.app.router.push("/legal/terms") }
                }
            }
            AppText {
                Layout.fillWidth: true
                visible: login.diagnostics !== ""
                text: "\u2066" + login.diagnostics + "\u2069"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.colors.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }

    BottomSheet {
        id: recovery
        contentItem: ColumnLayout {
            spacing: 12
            AppText { Layout.fillWidth: true; text: screen.t.recoverTitle || ""; textStyle: Theme.text.title }
            AppText { Layout.fillWidth: true; text: screen.t.recoverOwner || ""; wrapMode: Text.WordWrap }
            AppText { Layout.fillWidth: true; text: screen.t.recoverStaff || ""; wrapMode: Text.WordWrap }
            SupportWhatsAppButton {
                Layout.fillWidth: true
                app: screen.app
                visible: login.supportAvailable
                label: screen.t.messageSupport || ""
                message: login.forgotMessage(phone.text)
            }
            AppText {
                Layout.fillWidth: true
                visible: !login.supportAvailable
                text: screen.t.supportMissing || ""
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
            }
        }
    }
}
