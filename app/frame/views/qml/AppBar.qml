import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// The top bar of a page: the back action at the start side on pages pushed over
// another, the title with an optional bottom line, and the page's actions at the end.
Item {
    id: bar
    property string title
    property string subtitle
    property string subtitleObjectName
    // A function: shows the back action when set.
    property var backHandler: null
    property string backLabel: FrameTexts.back
    default property alias actions: actionRow.data
    // True while the page's content has scrolled under the bar: a line then marks where
    // it goes under, so that a row cut there does not read as covered by the title.
    property bool scrolledUnder: false
    // Over the page's content, which then fades out under the line.
    z: scrolledUnder ? 1 : 0
    implicitHeight: Math.max(64, heading.implicitHeight + 20)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.backHandler ? 8 : 24
        anchors.rightMargin: 16
        spacing: 8
        IconButton {
            objectName: "app-bar-back"
            visible: bar.backHandler !== null
            iconName: "back"
            tooltip: bar.backLabel
            handler: bar.backHandler
        }
        ColumnLayout {
            id: heading
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: bar.title
                textStyle: Theme.text.title
                singleLine: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            AppText {
                objectName: bar.subtitleObjectName
                Layout.fillWidth: true
                visible: bar.subtitle !== ""
                text: bar.subtitle
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
                singleLine: true
                elide: Text.ElideRight
            }
        }
        RowLayout {
            id: actionRow
            spacing: 8
        }
    }
    // As wide as the page's content (16 px in from each side), not the whole bar.
    Rectangle {
        visible: bar.scrolledUnder
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: 1
        color: Theme.colors.border
    }
    Rectangle {
        visible: bar.scrolledUnder
        anchors.top: parent.bottom
        width: parent.width
        height: 20
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.colors.background }
            GradientStop { position: 1; color: Theme.alpha(Theme.colors.background, 0) }
        }
    }
}
