import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Controls as C
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members
import Korvane.Sync

// The desk's check-in tab: QR (reader) / Number / Name, with the verdict over it.
Item {
    id: screen
    property QtObject app
    property var entry: ({})
    property var args: ({})
    property alias checkin: controller
    CheckinController {
        id: controller
        app: screen.app
        tabVisible: screen.visible
        // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
        onFocusReaderRequested: Qt.callLater(function() { // qmllint disable type
            if (controller.readerModeActive && readerLoader.item) readerLoader.item.takeFocus()
        })
        onDropFocusRequested: screen.forceActiveFocus()
        onClearInputsRequested: {
            // The panels define clear(); to qmllint a loader's item is a plain QObject.
            if (numberLoader.item) numberLoader.item.clear() // qmllint disable type
            if (nameLoader.item) nameLoader.item.clear() // qmllint disable type
        }
        onRouteRequested: function(location) { if (screen.app) screen.app.router.push(location) }
        onNamedRouteRequested: function(name, params) { if (screen.app) screen.app.router.pushNamed(name, params) }
        onLocationRequested: function(location) { if (screen.app) screen.app.router.go(location) }
    }
    TodayController { id: today; app: screen.app }
    property alias todayDesk: today
    // Each sheet hands the focus back to the reader once it has closed.
    TodayVisitsSheet { id: visitsSheet; today: today; onDismissed: controller.overlayClosed() }
    DropInSheet { id: dropInSheet; app: screen.app; onDismissed: controller.overlayClosed() }
    readonly property var t: controller.texts
    Component.onDestruction: controller.screenClosed()
    // A control that took the focus with a press keeps it until the press ends: taking it
    // back sooner makes the control drop the press, and the click (a side-menu item, say)
    // is lost. The reader is given the focus again, if need be, once it is released.
    property Item pressedHolder: null
    property Item readerField: null
    Connections {
        target: screen.pressedHolder
        ignoreUnknownSignals: true
        function onPressedChanged() {
            if (!screen.pressedHolder || screen.isPressed(screen.pressedHolder)) return
            screen.pressedHolder = null
            // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
            Qt.callLater(screen.readerFocusCheck) // qmllint disable type
        }
    }
    // A control (a button, a mouse area) held down.
    function isPressed(item) { return !!item && item.pressed === true }
    function readerFocusCheck() {
        const f = screen.Window.activeFocusItem
        if (f !== null && f === screen.readerField) return
        if (screen.isPressed(f)) { screen.pressedHolder = f; return }
        controller.readerFocusLost(screen.focusNeededElsewhere(f, screen.readerField))
    }
    // A text field, or anything in a sheet or popup, keeps the focus it took; a button
    // that took it with a click does not need it.
    function focusNeededElsewhere(f, reader) {
        if (f === null || f === screen || f === reader) return false
        if (f.cursorPosition !== undefined) return true
        for (let p = f; p; p = p.parent) {
            if (p === C.Overlay.overlay) return true
        }
        return false
    }

    AppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.t.title || ""
        subtitle: today.hasVisits ? today.splitText : ""
        subtitleObjectName: "today-gender-split"
        NotificationsBell { app: screen.app }
        // The check-in role has no navigation here: this is its way to settings and sign-out.
        IconButton {
            objectName: "checkin-settings"
            visible: !controller.notCheckinRole
            iconName: "settings"
            tooltip: screen.t.settings || ""
            handler: function() { controller.openSettings() }
        }
        AppButton {
            objectName: "today-button"
            filled: false
            iconName: "history"
            label: today.peopleText
            handler: function() { visitsSheet.open() }
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.topMargin: 4
        spacing: 12
        ChoiceChipBar {
            objectName: "checkin-mode"
            Layout.fillWidth: true
            options: [{ value: 0, label: screen.t.modeQr || "" },
                      { value: 1, label: screen.t.modeNumber || "" },
                      { value: 2, label: screen.t.modeName || "" }]
            selected: controller.mode
            onChosen: function(value) { controller.setMode(value) }
        }
        RowLayout {
            visible: controller.mode === 0
            Layout.fillWidth: true
            spacing: 12
            AppText {
                Layout.fillWidth: true
                text: screen.t.readerMode || ""
                textStyle: Theme.text.body
            }
            AppSwitch {
                objectName: "reader-mode-toggle"
                Layout.preferredWidth: 56
                Accessible.name: screen.t.readerMode || ""
                checked: controller.readerMode
                onToggled: controller.setReaderModeOn(checked)
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Loader {
                id: readerLoader
                anchors.fill: parent
                active: controller.mode === 0 && controller.readerMode
                sourceComponent: readerPanel
            }
            Loader {
                anchors.fill: parent
                active: controller.mode === 0 && !controller.readerMode
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                sourceComponent: CenteredIconMessage {
                    iconName: "qr"
                    message: screen.t.cameraUnavailable || ""
                }
                // qmllint enable unqualified
            }
            Loader {
                id: numberLoader
                anchors.fill: parent
                active: controller.mode === 1
                sourceComponent: numberPanel
            }
            Loader {
                id: nameLoader
                anchors.fill: parent
                active: controller.mode === 2
                sourceComponent: namePanel
            }
        }
        AppButton {
            objectName: "checkin-dropin"
            visible: controller.notCheckinRole
            Layout.fillWidth: true
            filled: false
            iconName: "plus"
            label: screen.t.dropIn || ""
            handler: function() { dropInSheet.open() }
        }
    }

    // Over the body; the app bar stays in reach.
    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        active: controller.hasOutcome
        // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
        // qmllint disable unqualified
        sourceComponent: CheckinResultSheet { checkin: controller }
        // qmllint enable unqualified
    }

    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    Component {
        id: readerPanel
        Item {
            function takeFocus() { reader.forceActiveFocus() }
            Component.onCompleted: screen.readerField = reader
            MouseArea { anchors.fill: parent; onClicked: reader.forceActiveFocus() }
            TextInput {
                id: reader
                objectName: "reader-input"
                width: 1; height: 1
                opacity: 0
                focus: true
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText
                onTextEdited: controller.readerEdited(text)
                onAccepted: controller.readerEnter()
                // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
                Component.onCompleted: Qt.callLater(function() { if (controller.readerModeActive) reader.forceActiveFocus() }) // qmllint disable type
                // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
                onActiveFocusChanged: if (!activeFocus) Qt.callLater(screen.readerFocusCheck) // qmllint disable type
                Connections {
                    target: controller
                    function onChanged() { if (controller.readerText === "" && reader.text !== "") reader.clear() }
                }
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                spacing: 12
                AppIcon { name: "barcode-reader"; color: Theme.colors.text; Layout.preferredWidth: 96; Layout.preferredHeight: 96; Layout.alignment: Qt.AlignHCenter }
                AppText {
                    objectName: "reader-ready"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.t.readerReady || ""
                    textStyle: Theme.text.title
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.t.readerHelp || ""
                    color: Theme.colors.textSecondary
                }
            }
        }
    }

    Component {
        id: numberPanel
        ColumnLayout {
            function clear() { number.text = "" }
            spacing: 12
            AppTextField {
                id: number
                Layout.fillWidth: true
                hint: screen.t.numberHint || ""
                ltr: true
                field.inputMethodHints: Qt.ImhDigitsOnly
                field.onAccepted: controller.submitNumber(number.text)
                Component.onCompleted: number.field.forceActiveFocus()
            }
            AppButton {
                Layout.fillWidth: true
                label: screen.t.checkIn || ""
                busy: controller.busy
                handler: function() { controller.submitNumber(number.text) }
            }
            AppText {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: screen.t.numberHelp || ""
                color: Theme.colors.textSecondary
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: namePanel
        ColumnLayout {
            function clear() { search.text = "" }
            spacing: 8
            AppTextField {
                id: search
                Layout.fillWidth: true
                hint: screen.t.nameHint || ""
                field.onTextEdited: controller.setNameQuery(search.text)
                Component.onCompleted: search.field.forceActiveFocus()
            }
            CenteredIconMessage {
                visible: controller.nameMessage !== ""
                Layout.fillWidth: true
                Layout.fillHeight: true
                iconName: "search"
                message: controller.nameMessage
            }
            ListView {
                visible: controller.nameMessage === ""
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                model: controller.matches
                delegate: T.ItemDelegate {
                    id: match
                    required property string memberId
                    required property string name
                    required property string number
                    required property string photoPath
                    required property var chip
                    width: ListView.view.width
                    height: 64
                    Accessible.name: match.name
                    onClicked: controller.submitMember(match.memberId)
                    contentItem: RowLayout {
                        spacing: 12
                        MemberAvatar { memberId: match.memberId; name: match.name; photoPath: match.photoPath; size: 40 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            AppText { Layout.fillWidth: true; text: match.name; singleLine: true; elide: Text.ElideRight }
                            AppText {
                                Layout.fillWidth: true
                                text: match.number
                                singleLine: true
                                elide: Text.ElideRight
                                color: Theme.colors.textSecondary
                                textStyle: Theme.text.caption
                            }
                        }
                        SubscriptionStatusChip { chip: match.chip }
                        AppIcon {
                            name: "login"
                            color: Theme.colors.textSecondary
                            Layout.preferredWidth: 20; Layout.preferredHeight: 20
                            Accessible.name: screen.t.recordVisit || ""
                        }
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
