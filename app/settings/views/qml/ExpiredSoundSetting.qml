import QtQuick
import Korvane.Frame

// The check-in refusal tone on this device; never disabled.
SettingsSwitchTile {
    objectName: "settings-checkin-sound"
    iconName: "play"
}
