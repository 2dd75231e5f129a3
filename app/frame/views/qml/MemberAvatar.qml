import QtQuick
import Korvane.Frame

// A member's photo in a circle, or their initials on the fill colour (also while
// the photo loads, or when its file is missing).
Item {
    id: root
    property string memberId
    property string name
    property string photoPath
    property real size: 40
    property bool hero: false
    readonly property string heroTag: Ui.heroTag(memberId)
    width: size; height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: name

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.colors.fill
        visible: !photo.ready
    }
    AppText {
        anchors.centerIn: parent
        visible: !photo.ready
        text: Ui.initials(root.name)
        textStyle: Theme.text.label
        font.pixelSize: Math.round(0.36 * root.size)
        color: Theme.colors.textSecondary
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
    RoundPhoto {
        id: photo
        anchors.fill: parent
        path: root.photoPath
    }
}
