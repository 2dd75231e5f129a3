import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A centred message: icon, title, text and an optional action under them.
ColumnLayout {
    id: root
    property string iconName
    property string title
    property string body
    property Component action: null
    spacing: 8
    AppIcon {
        name: root.iconName
        color: Theme.colors.textMuted
        implicitWidth: 40; implicitHeight: 40
        Layout.preferredWidth: 40; Layout.preferredHeight: 40
        Layout.alignment: Qt.AlignHCenter
    }
    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.title
        textStyle: Theme.text.subtitle
    }
    AppText {
        objectName: "report-message-body"
        Layout.fillWidth: true
        visible: root.body !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.body
        textStyle: Theme.text.body
        color: Theme.colors.textSecondary
    }
    Loader {
        active: root.action !== null
        visible: active
        sourceComponent: root.action
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
    }
}
