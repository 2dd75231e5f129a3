import QtQuick
import Korvane.Frame
import Korvane.Settings

// The owner's export of all the gym's data: the server prepares the file, the
// browser downloads it.
SettingsTile {
    id: tile
    property var app
    objectName: "settings-export-all"
    DataExportController { id: ctl; app: tile.app }
    property alias exporter: ctl
    iconName: "download"
    title: ctl.title
    subtitle: ctl.subtitle
    enabled: !ctl.busy
    handler: function() { ctl.exportAllData() }
}
