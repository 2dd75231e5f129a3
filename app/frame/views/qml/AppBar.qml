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
}
