import QtQuick
import Korvane.Frame

// The title of a group of rows.
AppText {
    property string title
    text: title
    textStyle: Theme.text.caption
    color: Theme.colors.textSecondary
    topPadding: 16; bottomPadding: 4
    leftPadding: 16; rightPadding: 16
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
