import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Cards

// The gym identity on the card: the switch, and while it is on the colour (presets and a
// typed code) and the logo with its upload button.
ColumnLayout {
    id: root
    required property CardSettingsPage page
    readonly property var t: page.texts
    spacing: 8

    CardSwitchRow {
        objectName: "card-settings-identity"
        Layout.fillWidth: true
        title: root.t.useIdentity || ""
        subtitle: root.t.useIdentityNote || ""
        value: root.page.identityOn
        onToggled: function(on) { root.page.setGymIdentity(on) }
    }
    ColumnLayout {
        visible: root.page.identityOn
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 12
        AppText {
            objectName: "card-settings-colour-label"
            Layout.fillWidth: true
            text: root.t.gymColour || ""
            textStyle: Theme.text.label
            color: Theme.colors.textSecondary
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a delegate.
            // qmllint disable unqualified
            Repeater {
                model: root.page.presets
                delegate: ColourSwatch {
                    required property var modelData
                    objectName: "card-colour-" + modelData.code.substring(1)
                    colour: modelData.code
                    selected: modelData.selected
                    label: modelData.label
                    onPicked: root.page.pickColour(modelData.code)
                }
            }
            // qmllint enable unqualified
        }
        AppTextField {
            id: code
            objectName: "card-settings-colour-code"
            // A colour code reads left to right in both languages.
            property bool keepsDirection: true
            Layout.fillWidth: true
            label: root.t.colourCode || ""
            hint: root.t.colourHint || ""
            errorText: root.page.colourError
            ltr: true
            text: root.page.colourText
            field.maximumLength: 7
            field.inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
            field.horizontalAlignment: TextInput.AlignLeft
            field.LayoutMirroring.enabled: false
            field.LayoutMirroring.childrenInherit: true
            field.leftPadding: 44
            field.onTextEdited: root.page.editColourText(code.field.text)
            field.onAccepted: root.page.applyColourCode(code.field.text)
            field.onActiveFocusChanged: if (!code.field.activeFocus) root.page.leaveColourField(code.field.text)
            BrandColourSwatch {
                parent: code.field
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 20
                implicitHeight: 20
                colour: root.page.swatchColour
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            GymLogoPreview {
                objectName: "card-settings-logo"
                source: root.page.logoSource
                monogram: root.page.monogram
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText { Layout.fillWidth: true; text: root.t.gymLogo || ""; textStyle: Theme.text.body }
                AppText {
                    Layout.fillWidth: true
                    text: root.page.logoSubtitle
                    textStyle: Theme.text.caption
                    color: Theme.colors.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
        }
        AppButton {
            objectName: "card-settings-upload"
            Layout.fillWidth: true
            expand: true
            filled: false
            iconName: "upload"
            label: root.t.uploadImage || ""
            busy: root.page.uploading
            handler: function() { root.page.uploadLogo() }
        }
    }
}
