import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server
import Korvane.Settings

// The Settings tab: the signed-in role's rows in titled sections, then Sign out.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    SettingsListController { id: ctl; app: screen.app }
    property alias settingsList: ctl
    readonly property var t: ctl.texts

    // One row of the list, laid out by its kind; the rows that open pages and sign out
    // hand those up to the screen.
    component SettingsRow: ColumnLayout {
        id: holder
        required property var modelData
        property var list
        property var app
        signal opened(string route)
        signal signOutAsked()
        readonly property string kind: holder.modelData.kind
        Layout.fillWidth: true
        spacing: 0
        SettingsHeaderCard {
            visible: holder.kind === "header"
            Layout.fillWidth: true
            Layout.margins: 16
            name: holder.list.headerName
            line: holder.list.headerLine
        }
        SectionHeader {
            visible: holder.kind === "section"
            Layout.fillWidth: true
            title: holder.modelData.title
        }
        SettingsTile {
            visible: holder.kind === "page"
            objectName: holder.kind === "page" ? holder.modelData.key : ""
            Layout.fillWidth: true
            iconName: holder.modelData.icon
            title: holder.modelData.title
            subtitle: holder.modelData.subtitle
            handler: function() { holder.opened(holder.modelData.route) }
        }
        // The link's own row (status and relink warning) and the export, each with its controller.
        Loader {
            active: holder.kind === "whatsapp"
            visible: active
            Layout.fillWidth: true
            // qmllint disable unqualified
            sourceComponent: WhatsAppStatusTile { app: holder.app }
            // qmllint enable unqualified
        }
        Loader {
            active: holder.kind === "dataExport"
            visible: active
            Layout.fillWidth: true
            // qmllint disable unqualified
            sourceComponent: DataExportTile { app: holder.app }
            // qmllint enable unqualified
        }
        Loader {
            active: holder.kind === "priceOverride"
            visible: active
            Layout.fillWidth: true
            // qmllint disable unqualified
            sourceComponent: PriceOverrideSetting { app: holder.app }
            // qmllint enable unqualified
        }
        SettingsSection {
            visible: holder.kind === "theme" || holder.kind === "language"
            objectName: holder.kind === "theme" || holder.kind === "language" ? holder.modelData.key : ""
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            title: holder.modelData.title
            SegmentedChoice {
                Layout.fillWidth: true
                options: holder.kind === "theme" ? holder.list.themeOptions : holder.list.languageOptions
                selected: holder.kind === "theme" ? holder.list.themeMode : holder.list.language
                onChosen: function(value) {
                    if (holder.kind === "theme") holder.list.chooseTheme(value)
                    else holder.list.chooseLanguage(value)
                }
            }
        }
        Loader {
            active: holder.kind === "digits"
            visible: active
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            // qmllint disable unqualified
            sourceComponent: DigitStyleSetting { app: holder.app }
            // qmllint enable unqualified
        }
        ExpiredSoundSetting {
            visible: holder.kind === "expiredSound"
            Layout.fillWidth: true
            title: holder.modelData.title
            subtitle: holder.list.texts.expiredSoundSubtitle || ""
            value: holder.list.expiredSound
            onToggled: function(on) { holder.list.setExpiredSound(on) }
        }
        AppButton {
            visible: holder.kind === "signOut"
            objectName: holder.kind === "signOut" ? holder.modelData.key : ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 32
            expand: true
            filled: false
            iconName: "logout"
            label: holder.modelData.title
            handler: function() { holder.signOutAsked() }
        }
        AppText {
            visible: holder.kind === "note"
            objectName: holder.kind === "note" ? "settings-sign-out-note" : ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: holder.modelData.title
            textStyle: Theme.text.caption
            color: Theme.colors.textMuted
        }
    }

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        scrolledUnder: !flick.atYBeginning
        title: screen.t.title || ""
    }

    Flickable {
        id: flick
        objectName: "settings-list"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: content
            width: flick.width
            spacing: 0
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
            // qmllint disable unqualified
            Repeater {
                model: ctl.rows
                delegate: SettingsRow {
                    list: ctl
                    app: screen.app
                    onOpened: function(route) { if (screen.app && route !== "") screen.app.router.push(route) }
                    onSignOutAsked: signOutSheet.ask()
                }
            }
            // qmllint enable unqualified
        }
    }

    SignOutSheet { id: signOutSheet; app: screen.app }
}
