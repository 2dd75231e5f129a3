import QtQuick
import Korvane.Frame

AppText {
    textStyle: Theme.text.caption
    color: Theme.colors.textSecondary
    horizontalAlignment: Text.AlignHCenter
}
