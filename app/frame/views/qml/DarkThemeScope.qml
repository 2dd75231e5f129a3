import QtQuick
import Korvane.Frame

// Shows its content in the dark theme whatever the theme mode. Meant for views
// that fill the window (the onboarding slides): the whole app is dark while one
// of these is shown.
Item {
    Component.onCompleted: Theme.holdDark()
    Component.onDestruction: Theme.releaseDark()
}
