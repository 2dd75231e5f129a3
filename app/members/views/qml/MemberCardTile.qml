import QtQuick

// The member page's membership-card row. The row itself belongs to the card screens,
// built after this module: it is loaded from the address the app binds, with the app
// and the member; without one the page has no card row.
Loader {
    id: tile
    property var app
    property string memberId
    property string source_
    objectName: "member-card-tile-slot"
    function load() {
        if (tile.source_ === "" || tile.memberId === "") {
            tile.source = ""
            return
        }
        tile.setSource(tile.source_, { app: tile.app, memberId: tile.memberId })
    }
    onSource_Changed: load()
    onMemberIdChanged: load()
    onAppChanged: load()
}
