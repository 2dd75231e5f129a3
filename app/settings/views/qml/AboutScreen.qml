import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The product, its version and, when signed in, the gym.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    AboutController { id: ctl; app: screen.app }
    property alias about: ctl
    readonly property var t: ctl.texts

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
        contentHeight: content.implicitHeight + 48
        T.ScrollBar.vertical: T.ScrollBar {}

        ColumnLayout {
            id: content
            x: Math.max(16, (flick.width - width) / 2)
            y: 24
            width: Math.min(flick.width - 32, 560)
            spacing: 12
            BrandLogo {
                Layout.alignment: Qt.AlignHCenter
                markOnly: true
                logoHeight: 80
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.productName || ""
                textStyle: Theme.text.displaySmall
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.t.tagline || ""
                color: Theme.colors.textSecondary
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "about-version"
                Layout.fillWidth: true
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                text: ctl.versionLine
                color: Theme.colors.textSecondary
            }
            AppCard {
                visible: ctl.signedIn
                Layout.fillWidth: true
                Layout.topMargin: 12
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        AppText { text: screen.t.gymLabel || ""; color: Theme.colors.textSecondary }
                        AppText {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: ctl.gymName
                            elide: Text.ElideRight
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: ctl.termsLine
                        textStyle: Theme.text.caption
                        color: Theme.colors.textMuted
                    }
                }
            }
        }
    }
}
