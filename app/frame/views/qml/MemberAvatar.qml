import QtQuick
import Korvane.Frame

// A member's photo in a circle, or their initials on the fill colour (also while
// the photo loads, or when its file is missing). With `hero` the photo is a shared
// element: it leaves a tapped list row (depart) and flies to the page header whose
// avatar has `heroLanding`.
Item {
    id: root
    property string memberId
    property string name
    property string photoPath
    property real size: 40
    property bool hero: false
    property bool heroLanding: false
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
        textStyle: Theme.sized(Theme.text.label, Math.round(0.36 * root.size))
        color: Theme.colors.textSecondary
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
    RoundPhoto {
        id: photo
        anchors.fill: parent
        path: root.photoPath
    }

    function depart() {
        if (root.hero) HeroFlights.depart(root.heroTag, root)
    }
    // Lands once it shows: a page's data may arrive after the page itself.
    function arrive() {
        if (!root.hero || !root.heroLanding || !root.visible) return
        const from = HeroFlights.arrive(root.heroTag)
        if (from.width > 0 && root.Window.contentItem)
            flightComponent.createObject(root.Window.contentItem, { target: root, from: from })
    }
    onVisibleChanged: arrive()
    Component.onCompleted: arrive()
    Component { id: flightComponent; HeroFlight {} }
}
