import QtQuick
import Korvane.Frame

// Text in one of the theme's styles.
Text {
    property var textStyle: Theme.text.body
    font: textStyle.font
    color: textStyle.color
    lineHeight: textStyle.lineHeight
    lineHeightMode: Text.ProportionalHeight
    wrapMode: Text.Wrap
    // Start-aligned: mirrored to the right in Arabic layouts.
    horizontalAlignment: Text.AlignLeft
}
