import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server

// Three photo slides shown once per device; Skip or Get started marks them seen.
Rectangle {
    id: screen
    property QtObject app
    property var entry: ({})
    property var args: ({})
    color: "#0A0A0A"
    DarkThemeScope {}
    OnboardingController { id: onboarding; app: screen.app }
    readonly property var t: onboarding.texts
    readonly property int count: onboarding.slides.length
    readonly property bool last: pages.currentIndex === count - 1

    SwipeView {
        id: pages
        anchors.fill: parent
        interactive: true
        clip: true
        Repeater {
            model: onboarding.slides
            Item {
                id: slide
                required property var modelData
                Accessible.name: slide.modelData.label
                PhotoBackdrop { anchors.fill: parent; photo: slide.modelData.image }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.35; color: Qt.rgba(0.039, 0.039, 0.039, 0) }
                        GradientStop { position: 0.65; color: Qt.rgba(0.039, 0.039, 0.039, 0.75) }
                        GradientStop { position: 1.0; color: Qt.rgba(0.039, 0.039, 0.039, 0.95) }
                    }
                }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 24
                    anchors.bottomMargin: 150
                    spacing: 8
                    AppText {
                        Layout.fillWidth: true
                        text: slide.modelData.title
                        textStyle: Theme.text.displaySmall
                        color: "#FFFFFF"
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: slide.modelData.text
                        color: "#EDEDED"
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
    TextLinkButton {
        anchors.top: parent.top
        anchors.right: parent.right  // the end side: mirrored in Arabic
        anchors.margins: 16
        label: screen.t.skip || ""
        handler: function() { onboarding.finish() }
    }
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        spacing: 16
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
            // qmllint disable unqualified
            Repeater {
                model: screen.count
                Rectangle {
                    id: dot
                    required property int index
                    width: dot.index === pages.currentIndex ? 24 : 8
                    height: 8
                    radius: 4
                    color: dot.index === pages.currentIndex ? "#FFFFFF" : "#B2B2B2"
                    Behavior on width { NumberAnimation { duration: Theme.reduceMotion ? 0 : 120 } }
                }
            }
            // qmllint enable unqualified
        }
        AppButton {
            Layout.fillWidth: true
            expand: true
            label: screen.last ? (screen.t.start || "") : (screen.t.next || "")
            iconName: screen.last ? "" : "forward"
            handler: function() {
                if (screen.last) onboarding.finish()
                else if (Theme.reduceMotion) pages.setCurrentIndex(pages.currentIndex + 1)
                else pages.incrementCurrentIndex()
            }
        }
    }
}
