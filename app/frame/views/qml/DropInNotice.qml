import QtQuick
import Korvane.Frame

AppText {
    textStyle: Theme.text.body
    color: Theme.colors.textSecondary
}
