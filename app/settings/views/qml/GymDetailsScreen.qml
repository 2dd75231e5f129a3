import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Settings

// The gym's profile; every rule is the form's. The fields fill once, when the session's
// gym is first known; until then two placeholder rows show.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    GymDetailsForm {
        id: form
        app: screen.app
        onCloseRequested: if (screen.app) screen.app.router.pop()
        onChanged: screen.fill()
        onRevealRequested: function(key) { screen.reveal(key) }
    }
    property alias form: form
    readonly property var t: form.texts
    Component.onCompleted: fill()
    Component.onDestruction: form.screenClosed()

    property bool filled: false
    function fill() {
        if (filled || !form.loaded) return
        filled = true
        nameField.text = form.name
        phoneField.text = form.phone
        cityField.text = form.city
    }
    // Scrolls the first field that failed its check into sight.
    function reveal(key) {
        const target = key === "phone" ? phoneField : key === "city" ? cityField
                     : key === "timezone" ? zoneField : key === "currency" ? currencyBox : nameField
        const y = target.mapToItem(column, 0, 0).y
        flick.contentY = Math.max(0, Math.min(y - 0.1 * flick.height, flick.contentHeight - flick.height))
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }
    ColumnLayout {
        visible: !form.loaded
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 8
        Repeater { model: 2; SkeletonListRow { Layout.fillWidth: true } }
    }
    Flickable {
        id: flick
        visible: form.loaded
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, 640)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16
            enabled: !form.saving
            AppTextField {
                id: nameField
                objectName: "gym-name"
                Layout.fillWidth: true
                label: screen.t.name || ""
                errorText: form.nameError
                field.onTextEdited: form.setName(nameField.field.text)
                field.onAccepted: phoneField.field.forceActiveFocus()
            }
            PhoneField {
                id: phoneField
                objectName: "gym-phone"
                Layout.fillWidth: true
                country: form.country
                label: screen.t.phone || ""
                hint: screen.t.phoneHint || ""
                errorText: form.phoneError
                onEdited: function(text) { form.setPhone(text) }
                onSubmitted: cityField.field.forceActiveFocus()
            }
            AppTextField {
                id: cityField
                objectName: "gym-city"
                Layout.fillWidth: true
                label: screen.t.city || ""
                errorText: form.cityError
                field.onTextEdited: form.setCity(cityField.field.text)
            }
            TimeZoneField {
                id: zoneField
                objectName: "gym-timezone"
                Layout.fillWidth: true
                label: screen.t.timezone || ""
                value: form.timezone
                error: form.timezoneError
                tapHandler: form.saving ? null : function() { picker.openFor(form.timezone) }
            }
            ColumnLayout {
                id: currencyBox
                Layout.fillWidth: true
                spacing: 4
                AppText { Layout.fillWidth: true; text: screen.t.currency || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
                T.ComboBox {
                    id: currencyCombo
                    objectName: "gym-currency"
                    Layout.fillWidth: true
                    implicitHeight: 50
                    model: form.currencyOptions
                    textRole: "label"
                    currentIndex: form.currencyIndex
                    displayText: currentIndex >= 0 ? (form.currencyOptions[currentIndex].label || "") : ""
                    onActivated: function(index) { form.chooseCurrency(form.currencyOptions[index].value) }
                    leftPadding: 16
                    rightPadding: 16
                    background: Rectangle {
                        radius: 10
                        color: Theme.colors.fill
                        border.width: 1
                        border.color: form.currencyError !== "" ? Theme.colors.dangerStrong
                                      : currencyCombo.activeFocus ? Theme.colors.text : Theme.colors.border
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        AppText { Layout.fillWidth: true; text: currencyCombo.displayText; elide: Text.ElideRight; singleLine: true }
                        AppIcon {
                            name: "chevron"
                            rotation: currencyCombo.mirrored ? -90 : 90
                            color: Theme.colors.textSecondary
                            Layout.preferredWidth: 20; Layout.preferredHeight: 20
                        }
                    }
                    indicator: null
                    // Its parts refer to each other by id, which creates it at once instead of deferred.
                    popup: T.Popup { // qmllint disable deferred-property-id
                        y: currencyCombo.height + 4
                        width: currencyCombo.width
                        implicitHeight: Math.min(currencyList.contentHeight + 16, 360)
                        padding: 8
                        background: Rectangle { radius: 12; color: Theme.colors.surface; border.width: 1; border.color: Theme.colors.border }
                        contentItem: ListView { // qmllint disable deferred-property-id
                            id: currencyList
                            clip: true
                            model: currencyCombo.popup.visible ? currencyCombo.delegateModel : null
                            currentIndex: currencyCombo.highlightedIndex
                        }
                    }
                    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                    // qmllint disable unqualified
                    delegate: T.ItemDelegate {
                        id: currencyItem
                        required property var modelData
                        required property int index
                        width: currencyCombo.width - 16
                        implicitHeight: 44
                        leftPadding: 12
                        rightPadding: 12
                        highlighted: currencyCombo.highlightedIndex === index
                        background: Rectangle {
                            radius: 8
                            color: Theme.colors.text
                            opacity: currencyItem.highlighted || currencyItem.hovered ? 0.08 : 0
                        }
                        contentItem: AppText { text: currencyItem.modelData.label; singleLine: true; verticalAlignment: Text.AlignVCenter }
                    }
                    // qmllint enable unqualified
                }
                AppText {
                    Layout.fillWidth: true
                    text: form.currencyError !== "" ? form.currencyError : (screen.t.currencyNote || "")
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    textStyle: Theme.text.caption
                    color: form.currencyError !== "" ? Theme.colors.danger : Theme.colors.textMuted
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText { Layout.fillWidth: true; text: screen.t.language || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
                AppText { Layout.fillWidth: true; text: screen.t.languageNote || ""; textStyle: Theme.text.caption; color: Theme.colors.textMuted }
                SegmentedControl {
                    objectName: "gym-locale"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    segmentPrefix: "gym-locale-"
                    options: form.localeOptions
                    selected: form.locale
                    onChosen: function(value) { form.chooseLocale(value) }
                }
                AppText {
                    visible: form.localeError !== ""
                    Layout.fillWidth: true
                    text: form.localeError
                    textStyle: Theme.text.caption
                    color: Theme.colors.danger
                }
            }
            AppText {
                objectName: "gym-error"
                visible: form.generalError !== ""
                Layout.fillWidth: true
                text: form.generalError
                color: Theme.colors.danger
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
            }
            AppButton {
                objectName: "gym-save"
                Layout.fillWidth: true
                expand: true
                label: screen.t.save || ""
                busy: form.saving
                handler: function() { form.saveNow() }
            }
        }
    }
    TimeZonePicker {
        id: picker
        searchHint: screen.t.search || ""
        onChosen: function(zone) { form.chooseTimeZone(zone) }
    }
}
