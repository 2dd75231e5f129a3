import QtQuick
import Korvane.Frame

// A member's photo in a circle, or their initials on the fill colour.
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
        visible: root.photoPath === "" || photo.status !== Image.Ready
    }
    AppText {
        anchors.centerIn: parent
        visible: root.photoPath === ""
        text: Ui.initials(root.name)
        textStyle: Theme.text.label
        font.pixelSize: Math.round(0.36 * root.size)
        color: Theme.colors.textSecondary
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
    Image {
        id: photo
        anchors.fill: parent
        visible: false
        source: root.photoPath !== "" ? "file://" + root.photoPath : ""
        sourceSize.width: Math.round(3 * root.size)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    // Clipped to the circle with a mask shader-free approach: a rounded item layer.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: root.photoPath !== "" && photo.status === Image.Ready
        clip: true
        color: "transparent"
        layer.enabled: visible
        layer.smooth: true
        Image {
            anchors.fill: parent
            source: photo.source
            sourceSize.width: photo.sourceSize.width
            fillMode: Image.PreserveAspectCrop
        }
    }
}
