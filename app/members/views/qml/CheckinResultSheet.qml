import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Korvane.Frame
import Korvane.Members

// The verdict over the check-in screen; every decision comes from the controller's
// `panel` map and goes back through its calls.
Rectangle {
    id: sheet
    required property CheckinController checkin
    readonly property var p: checkin.panel
    readonly property var t: checkin.texts
    // The shown result's serial while it asks for a phone, else -1; the form below
    // is made again only when this changes.
    readonly property int phonePromptKey: p.showPhonePrompt === true ? checkin.outcomeSerial : -1
    objectName: "checkin-result"
    color: Theme.alpha(Theme.colors.surface, 0.92)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: p.title || ""

    function roleColor(r) {
        switch (r) {
        case "success": return Theme.colors.success
        case "danger": return Theme.colors.danger
        case "info": return Theme.colors.info
        case "textSecondary": return Theme.colors.textSecondary
        default: return Theme.colors.neutral
        }
    }
    // An expired result glows from the centre: the expired tint fading out to the
    // panel's colour at 0.9 of its shorter side.
    Shape {
        anchors.fill: parent
        visible: sheet.p.expiredTint === true
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: sheet.width / 2
                centerY: sheet.height / 2
                centerRadius: 0.9 * Math.min(sheet.width, sheet.height)
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.0; color: Theme.alpha(Theme.colors.danger, 0.22) }
                GradientStop { position: 1.0; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: sheet.width; y: 0 }
            PathLine { x: sheet.width; y: sheet.height }
            PathLine { x: 0; y: sheet.height }
            PathLine { x: 0; y: 0 }
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: sheet.checkin.panelPressed()
        onClicked: sheet.checkin.panelTapped()
    }
    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            x: 24; y: 24
            width: Math.min(parent.width - 48, 480)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            AppIcon {
                visible: !sheet.p.hasMember
                Layout.alignment: Qt.AlignHCenter
                name: "search"
                color: sheet.roleColor("neutral")
                Layout.preferredWidth: 72; Layout.preferredHeight: 72
            }
            MemberAvatar {
                visible: sheet.p.hasMember === true
                Layout.alignment: Qt.AlignHCenter
                memberId: sheet.p.memberId || ""
                name: sheet.p.name || ""
                photoPath: sheet.p.photoPath || ""
                size: 112
            }
            AppText {
                visible: sheet.p.hasMember === true
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheet.p.name || ""
                textStyle: Theme.text.title
            }
            AppText {
                visible: sheet.p.hasMember === true
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheet.p.number || ""
                color: Theme.colors.textSecondary
            }
            SubscriptionStatusChip {
                visible: sheet.p.hasMember === true
                Layout.alignment: Qt.AlignHCenter
                chip: sheet.p.chip || ({})
                large: true
            }
            AppText {
                visible: (sheet.p.daysLeft || "") !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheet.p.daysLeft || ""
                color: Theme.colors.textSecondary
            }
            AppText {
                objectName: "checkin-verdict"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheet.p.title || ""
                textStyle: Theme.text.displaySmall
                color: sheet.roleColor(sheet.p.titleRole)
            }
            ExceptionBadge {
                objectName: "checkin-override-badge"
                visible: sheet.p.exceptionBadge === true
                Layout.alignment: Qt.AlignHCenter
                label: sheet.t.exception || ""
            }
            AppText {
                visible: (sheet.p.hint || "") !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheet.p.hint || ""
                color: Theme.colors.textSecondary
            }
            AppText {
                visible: (sheet.p.repeatLine || "") !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheet.p.repeatLine || ""
            }
            // Keyed by the shown result: a new result starts with an empty form.
            Repeater {
                model: sheet.phonePromptKey >= 0 ? [sheet.phonePromptKey] : []
                delegate: AddPhoneSheet {
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    checkin: sheet.checkin
                }
            }
            AppButton {
                visible: sheet.p.showRenew === true
                Layout.fillWidth: true
                label: sheet.t.renew || ""
                handler: function() { sheet.checkin.renew() }
            }
            AppButton {
                objectName: "checkin-allow-upcoming"
                visible: sheet.p.showAllowException === true
                Layout.fillWidth: true
                label: sheet.t.allowException || ""
                busy: sheet.checkin.busy
                handler: function() { sheet.checkin.allowExceptionNow() }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    visible: sheet.p.showMemberPage === true
                    Layout.fillWidth: true
                    filled: false
                    label: sheet.t.memberPage || ""
                    handler: function() { sheet.checkin.openMemberPage() }
                }
                AppButton {
                    objectName: "checkin-next"
                    Layout.fillWidth: true
                    filled: sheet.p.nextFilled === true
                    label: sheet.t.next || ""
                    handler: function() { sheet.checkin.dismissResult() }
                }
            }
        }
    }
}
