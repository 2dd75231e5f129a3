import QtQuick
import Korvane.Frame
import Korvane.Settings

// Whether staff may record another price than the plan's; shows the session's value.
SettingsSwitchTile {
    id: root
    property var app
    PriceOverrideController { id: ctl; app: root.app }
    property alias price: ctl
    objectName: "settings-price-override"
    iconName: "price-change"
    title: ctl.title
    subtitle: ctl.subtitle
    value: ctl.value
    disabled: ctl.busy
    onToggled: function(on) { ctl.toggle(on) }
}
