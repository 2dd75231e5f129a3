import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The offline summary of the terms of use or the privacy policy, the terms version
// and the full text online when the session knows them.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    TermsController {
        id: ctl
        app: screen.app
        kind: screen.args.legalKind || "terms"
    }

    HelpPage {
        anchors.fill: parent
        app: screen.app
        title: ctl.title
        spacing: 16
        margin: 24
        AppText {
            objectName: "legal-summary"
            Layout.fillWidth: true
            text: ctl.summary
            color: Theme.colors.textMuted
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: ctl.paragraphs
            delegate: AppText {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.WordWrap
            }
        }
        AppText {
            objectName: "legal-version"
            visible: ctl.versionLine !== ""
            Layout.fillWidth: true
            text: ctl.versionLine
            textStyle: Theme.text.caption
            color: Theme.colors.textMuted
        }
        AppButton {
            objectName: "legal-full-version"
            visible: ctl.hasFullVersion
            expand: true
            filled: false
            iconName: "open-in-new"
            label: ctl.fullVersionLabel
            handler: function() { ctl.openFullVersion() }
        }
    }
}
