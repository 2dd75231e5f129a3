import QtQuick
import Korvane.Frame

AppText {
    property string title
    text: title
    textStyle: Theme.text.label
    color: Theme.colors.textSecondary
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
