import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// The owner's card settings: the preview on a sample member, the template, the gym
// identity and the four switches. Every change is saved at once.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    CardSettingsPage { id: page; app: screen.app }
    property alias page: page
    readonly property var t: page.texts

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        implicitHeight: 1
        color: Theme.colors.border
    }
    component Header: CardSectionHeader {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: list.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: list
            width: Math.min(flick.width, 720)
            x: (flick.width - width) / 2
            spacing: 4
            // A tap outside a field ends its editing (the colour code is read then).
            TapHandler { onTapped: list.forceActiveFocus() }
            Header { title: screen.t.preview || "" }
            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                implicitWidth: 200
                implicitHeight: preview.height
                // The card is artwork: it keeps its own direction.
                property bool keepsDirection: true
                MemberCardView {
                    id: preview
                    objectName: "card-settings-preview"
                    width: 200
                    face: page.previewFace
                    format: "story"
                    cornerRadius: 10
                    accessibleLabel: page.previewLabel
                    Accessible.role: Accessible.Graphic
                    Accessible.name: page.previewLabel
                }
            }
            Header { title: screen.t.templates || "" }
            Repeater {
                model: page.templates
                delegate: CardTemplateTile {
                    required property var modelData
                    objectName: "card-template-" + modelData.id
                    Layout.fillWidth: true
                    title: modelData.name
                    face: modelData.face
                    selected: modelData.selected
                    onClicked: if (modelData.choosable) page.selectTemplate(modelData.id)
                }
            }
            Divider {}
            Header { title: screen.t.identity || "" }
            CardBrandingForm {
                Layout.fillWidth: true
                page: screen.page
            }
            Divider {}
            CardSwitchRow {
                objectName: "card-settings-show-logo"
                Layout.fillWidth: true
                title: screen.t.showLogo || ""
                value: page.accentLogo
                onToggled: function(on) { page.setAccentLogo(on) }
            }
            CardSwitchRow {
                objectName: "card-settings-show-phone"
                Layout.fillWidth: true
                title: screen.t.showPhone || ""
                value: page.showPhone
                onToggled: function(on) { page.setShowPhone(on) }
            }
            CardSwitchRow {
                objectName: "card-settings-auto-send"
                Layout.fillWidth: true
                title: screen.t.autoSend || ""
                subtitle: screen.t.autoSendNote || ""
                value: page.autoSendOnJoin
                onToggled: function(on) { page.setAutoSendOnJoin(on) }
            }
            CardSwitchRow {
                objectName: "card-settings-resend"
                Layout.fillWidth: true
                title: screen.t.resend || ""
                value: page.resendOnRenewal
                onToggled: function(on) { page.setResendOnRenewal(on) }
            }
            Item { implicitHeight: 24 }
        }
    }
}
