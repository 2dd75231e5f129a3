import QtQuick
import Korvane.Frame

// A row that pushes a route when tapped.
SettingsTile {
    property string route
    property var router: null
    handler: function() { if (router) router.push(route) }
}
