import QtQuick
import Korvane.Frame

// The product logo: the full logo in the dark theme, else (or mark-only) the mark;
// scaled to `logoHeight` with its aspect kept.
Item {
    id: logo
    property real logoHeight: 32
    property bool markOnly: false
    readonly property bool full: Theme.dark && !markOnly
    // The artboards of the two files.
    readonly property real aspect: full ? 640 / 169 : 109 / 169
    implicitHeight: logoHeight
    implicitWidth: logoHeight * aspect
    Accessible.role: Accessible.Graphic
    Accessible.name: "korvane"
    Image {
        anchors.fill: parent
        // Through `full`, so the picture follows a theme switch.
        source: Theme.asset(Theme.brandLogoAsset(!logo.full))
        sourceSize.height: logo.logoHeight * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
