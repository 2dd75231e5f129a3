import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Sync

// The strip above the shell's content: status and pending texts, a tap syncs now,
// a long press offers the full re-sync. Everything shown comes from the controller.
Rectangle {
    id: bar
    required property var app
    readonly property alias controller: ctl
    readonly property color tone: ctl.colorRole === "danger" ? Theme.colors.danger
                                  : ctl.colorRole === "warning" ? Theme.colors.warning : Theme.colors.textMuted
    objectName: ctl.key
    implicitHeight: Math.max(32, row.implicitHeight + 12)
    color: ctl.tinted ? Qt.rgba(tone.r, tone.g, tone.b, 0.12) : "transparent"
    Behavior on color { ColorAnimation { duration: Theme.motionDuration(120) } }

    Accessible.role: Accessible.Button
    Accessible.name: ctl.text
    Accessible.description: ctl.hint

    SyncStatusBarController { id: ctl; app: bar.app }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        AppIcon {
            name: ctl.icon
            color: bar.tone
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        AppText {
            Layout.fillWidth: true
            text: ctl.text
            textStyle: Theme.text.caption
            color: bar.tone
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.colors.border }

    MouseArea {
        anchors.fill: parent
        enabled: ctl.actionsEnabled
        onClicked: ctl.tap()
        onPressAndHold: if (ctl.canOfferResync()) sheet.open()
    }

    FullResyncSheet {
        id: sheet
        texts: ctl.sheet
        onAccepted: ctl.confirmResync()
    }
}
