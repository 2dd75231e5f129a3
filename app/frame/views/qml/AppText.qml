import QtQuick
import Korvane.Frame

// Text in one of the theme's styles. Qt puts a line's extra height below the
// glyphs; a single-line text (labels in rows) splits it above and below instead,
// so it sits centred beside icons.
Text {
    property var textStyle: Theme.text.body
    property bool singleLine: false
    readonly property real halfLeading: (textStyle.lineHeight - 1) * font.pixelSize / 2
    font: textStyle.font
    color: textStyle.color
    lineHeight: singleLine ? 1.0 : textStyle.lineHeight
    lineHeightMode: Text.ProportionalHeight
    topPadding: singleLine ? halfLeading : 0
    bottomPadding: singleLine ? halfLeading : 0
    wrapMode: singleLine ? Text.NoWrap : Text.Wrap
    // Start-aligned: mirrored to the right in Arabic layouts.
    horizontalAlignment: Text.AlignLeft
}
