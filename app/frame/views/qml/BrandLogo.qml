import QtQuick
import Korvane.Frame

// The product logo: the full logo in the dark theme, else (or mark-only) the mark.
Image {
    property real logoHeight: 32
    property bool markOnly: false
    source: Theme.asset(Theme.brandLogoAsset(markOnly))
    height: logoHeight
    sourceSize.height: logoHeight * 2
    fillMode: Image.PreserveAspectFit
    width: implicitHeight > 0 ? logoHeight * implicitWidth / implicitHeight : logoHeight
    smooth: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "korvane"
}
