import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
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
    // The surface at 92 % over the window's background, made opaque: nothing of the
    // screen below may read through the verdict.
    color: Qt.tint(Theme.colors.background, Theme.alpha(Theme.colors.surface, 0.92))
    // On a wide panel the add-phone form stands beside the member instead of below,
    // so a landscape desk window shows everything without scrolling.
    readonly property bool sideBySide: phonePromptKey >= 0 && width >= 840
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
    // panel's colour at 0.9 of its shorter side, dithered so it shows no rings.
    GlowBackdrop {
        anchors.fill: parent
        visible: sheet.p.expiredTint === true
        inner: Qt.tint(sheet.color, Theme.alpha(Theme.colors.danger, 0.22))
        outer: sheet.color
        reach: 0.9
    }

    MouseArea {
        anchors.fill: parent
        onPressed: sheet.checkin.panelPressed()
        onClicked: sheet.checkin.panelTapped()
    }
    // The member, the verdict and the form scroll when the window is short; the
    // actions below stay in place.
    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        anchors.bottomMargin: 12
        contentHeight: content.implicitHeight + 48
        // Only a panel that needs to scroll takes presses: taps reach the panel otherwise.
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: T.ScrollBar { policy: flick.interactive ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff }
        MouseArea {
            width: flick.width
            height: Math.max(flick.height, flick.contentHeight)
            onPressed: sheet.checkin.panelPressed()
            onClicked: sheet.checkin.panelTapped()
        }
        GridLayout {
            id: content
            // Centred in the room above the actions until it has to scroll.
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            width: Math.min(flick.width - 48, sheet.sideBySide ? 960 : 480)
            x: (flick.width - width) / 2
            columns: sheet.sideBySide ? 2 : 1
            columnSpacing: 32
            rowSpacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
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
            }
            // Keyed by the shown result: a new result starts with an empty form.
            Repeater {
                model: sheet.phonePromptKey >= 0 ? [sheet.phonePromptKey] : []
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                delegate: AddPhoneSheet {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    checkin: sheet.checkin
                }
                // qmllint enable unqualified
            }
        }
    }
    // More of the panel under the actions: its edge fades there.
    Rectangle {
        visible: flick.interactive && !flick.atYEnd
        anchors.left: flick.left
        anchors.right: flick.right
        anchors.bottom: flick.bottom
        height: 24
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.alpha(sheet.color, 0) }
            GradientStop { position: 1; color: sheet.color }
        }
    }
    // A control reached with Tab (the add-phone form's "Later" in a short window) is
    // scrolled into view.
    function reveal(item) {
        if (!item || !flick.interactive) return
        let p = item
        while (p && p !== content) p = p.parent
        if (!p) return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        if (top < flick.contentY) {
            flick.contentY = Math.max(0, top - 12)
        } else if (top + item.height > flick.contentY + flick.height) {
            flick.contentY = Math.min(flick.contentHeight - flick.height, top + item.height - flick.height + 12)
        }
    }
    Connections {
        target: sheet.Window.window
        function onActiveFocusItemChanged() { sheet.reveal(sheet.Window.activeFocusItem) }
    }
    ColumnLayout {
        id: actions
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 480)
        spacing: 12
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
                objectName: "checkin-member-page"
                visible: sheet.p.showMemberPage === true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 52  // as tall as "Next", filled or not
                filled: false
                label: sheet.t.memberPage || ""
                handler: function() { sheet.checkin.openMemberPage() }
            }
            AppButton {
                objectName: "checkin-next"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 52
                filled: sheet.p.nextFilled === true
                label: sheet.t.next || ""
                handler: function() { sheet.checkin.dismissResult() }
            }
        }
    }
}
