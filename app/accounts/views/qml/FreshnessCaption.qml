import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// How fresh the figures are: the time of a fresh answer, or of a saved copy when offline.
RowLayout {
    id: root
    property var caption: ({})
    readonly property color tone: root.caption.color === "warning" ? Theme.colors.warning : Theme.colors.textMuted
    spacing: 6
    visible: (root.caption.text || "") !== ""
    AppIcon {
        name: root.caption.icon || ""
        color: root.tone
        implicitWidth: 14; implicitHeight: 14
        Layout.preferredWidth: 14; Layout.preferredHeight: 14
    }
    AppText {
        objectName: "freshness-caption"
        Layout.fillWidth: true
        text: root.caption.text || ""
        textStyle: Theme.text.caption
        color: root.tone
        wrapMode: Text.WordWrap
    }
}
