import QtQuick
import Korvane.Frame

// Text in one of the theme's styles. The style's line height is a multiple of the
// font size, so lines are set at that fixed height (a proportional mode would
// multiply it on the font's own, looser, line). A single-line text (labels in
// rows) splits the extra height above and below, so it sits centred beside icons.
Text {
    property var textStyle: Theme.text.body
    property bool singleLine: false
    readonly property real halfLeading: (textStyle.lineHeight - 1) * font.pixelSize / 2
    font: textStyle.font
    color: textStyle.color
    lineHeight: singleLine ? 1.0 : Math.round(textStyle.lineHeight * font.pixelSize)
    lineHeightMode: singleLine ? Text.ProportionalHeight : Text.FixedHeight
    topPadding: singleLine ? halfLeading : 0
    bottomPadding: singleLine ? halfLeading : 0
    wrapMode: singleLine ? Text.NoWrap : Text.Wrap
    // Start-aligned: mirrored to the right in Arabic layouts.
    horizontalAlignment: Text.AlignLeft
}
