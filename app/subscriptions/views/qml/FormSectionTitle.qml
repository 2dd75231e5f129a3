import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The title above one group of the form.
AppText {
    property string title
    Layout.fillWidth: true
    text: title
    textStyle: Theme.text.label
    color: Theme.colors.textSecondary
    topPadding: 24; bottomPadding: 8
    leftPadding: 16; rightPadding: 16
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
