import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root

// Onboarding until the session screens arrive: the photo backdrop and a way on.
Item {
    id: screen
    property AppRootController app
    property var entry: ({})
    property var args: ({})
    DarkThemeScope {}
    PhotoBackdrop { anchors.fill: parent; photo: "assets/photos/gym-dark-1.jpg"; redFade: true }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        Item { Layout.fillHeight: true }
        BrandLogo { logoHeight: 48; markOnly: true }
        AppText {
            Layout.fillWidth: true
            text: screen.entry.screen || ""
            textStyle: Theme.text.displayMedium
            color: "#FFFFFF"
        }
        AppButton {
            Layout.fillWidth: true
            expand: true
            label: screen.app ? screen.app.texts.continueLabel : ""
            handler: function() { screen.app.finishOnboarding() }
        }
    }
}
