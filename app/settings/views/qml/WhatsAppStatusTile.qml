import QtQuick
import Korvane.Frame
import Korvane.Settings

// The settings row of the gym's WhatsApp link, with a warning when cards sent on
// joining wait for a new link.
SettingsTile {
    id: tile
    property var app
    objectName: "settings-whatsapp"
    WhatsAppTileController { id: ctl; app: tile.app }
    readonly property string warningLabel: ctl.warningLabel
    iconName: "whatsapp"
    title: ctl.title
    subtitle: ctl.subtitle
    handler: function() { if (tile.app) tile.app.router.push(ctl.location) }
    trailing: ctl.needsRelink ? warning : null
    Component {
        id: warning
        AppIcon {
            name: "error-circle"
            implicitWidth: 20
            implicitHeight: 20
            color: Theme.colors.danger
            // The row's own text, read from inside the loaded component.
            Accessible.name: tile.warningLabel // qmllint disable unqualified
        }
    }
}
