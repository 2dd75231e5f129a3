import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// New and edit member; the controller checks and saves. The fields stand in one
// centred column; an edited member's form shows only once the member is in.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    MemberFormController {
        id: form
        app: screen.app
        memberId: screen.args.memberId || ""
        nameFocused: nameField.field.activeFocus
        onOpenMemberRequested: function(memberId, replaceForm) {
            if (!screen.app) return
            if (replaceForm) screen.app.router.pop()
            screen.app.router.push("/members/" + memberId)
        }
        onCloseRequested: if (screen.app) screen.app.router.pop()
        onDuplicateFound: duplicateSheet.open()
        // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
        onChanged: Qt.callLater(screen.fillFields) // qmllint disable type
    }
    property alias form: form
    readonly property var t: form.texts
    // The stored values go into the fields when the member is in, until the user types.
    property bool userEdited: false
    property bool filling: false
    property bool focusDone: false
    function fillFields() {
        if (!form.loaded) return
        if (!userEdited) {
            filling = true
            if (nameField.text !== form.name) nameField.text = form.name
            if (phoneField.text !== form.phone) phoneField.text = form.phone
            if (notesField.text !== form.notes) notesField.text = form.notes
            filling = false
        }
        if (!focusDone) {
            focusDone = true
            if (screen.args.focusPhone === true) phoneField.field.forceActiveFocus()
            else if (!form.editing) nameField.field.forceActiveFocus()
        }
    }
    // Qt.callLater is a method; Qt 6.4's qmllint takes it for a property.
    Component.onCompleted: Qt.callLater(fillFields) // qmllint disable type
    Component.onDestruction: form.screenClosed()

    // The photo circle: the picked or stored photo, else an add-photo mark; a tap opens
    // the photo sheet.
    component MemberPhotoField: Item {
        id: field
        property string photoPath
        property string label
        signal tapped()
        implicitWidth: 96; implicitHeight: 96
        Accessible.role: Accessible.Button
        Accessible.name: field.label
        Accessible.onPressAction: field.tapped()
        Rectangle {
            anchors.fill: parent
            radius: 48
            color: Theme.colors.fill
            border.width: 1
            border.color: Theme.colors.border
            visible: field.photoPath === ""
            AppIcon { anchors.centerIn: parent; width: 32; height: 32; name: "camera"; color: Theme.colors.textSecondary }
        }
        MemberAvatar {
            visible: field.photoPath !== ""
            anchors.fill: parent
            size: 96
            photoPath: field.photoPath
        }
        MouseArea { anchors.fill: parent; onClicked: field.tapped() }
    }

    AppBar {
        id: bar
        scrolledUnder: !flick.atYBeginning
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: form.loaded ? (screen.t.title || "") : ""
        backHandler: function() { if (screen.app) screen.app.router.pop() }
    }

    T.BusyIndicator {
        objectName: "member-form-loading"
        visible: !form.loaded
        running: visible
        anchors.centerIn: parent
        width: 32; height: 32
        contentItem: Spinner { color: Theme.colors.textSecondary; lineWidth: 3 }
    }

    Flickable {
        id: flick
        visible: form.loaded
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 48
        clip: true
        T.ScrollBar.vertical: T.ScrollBar {}
        ColumnLayout {
            id: column
            // One centred column, as wide as a form reads well.
            width: Math.min(flick.width - 48, 560)
            x: (flick.width - width) / 2
            y: 8
            spacing: 12
            AppText {
                objectName: "member-needs-fix"
                visible: form.needsFixText !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: form.needsFixText
                color: Theme.colors.danger
            }
            MemberPhotoField {
                objectName: "member-photo"
                Layout.alignment: Qt.AlignHCenter
                photoPath: form.photoPath
                label: screen.t.photo || ""
                onTapped: photoSheet.open()
            }
            AppTextField {
                id: nameField
                objectName: "member-name"
                Layout.fillWidth: true
                label: screen.t.fullName || ""
                errorText: form.nameError
                field.inputMethodHints: Qt.ImhNoPredictiveText
                field.onTextEdited: { screen.userEdited = true; form.setName(nameField.text) }
                field.onAccepted: phoneField.field.forceActiveFocus()
            }
            AppText {
                visible: form.suggestions.length > 0
                Layout.fillWidth: true
                text: screen.t.suggestionsTitle || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            Repeater {
                model: form.suggestions
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                delegate: T.ItemDelegate {
                    id: suggestion
                    required property var modelData
                    objectName: "member-suggestion-" + suggestion.modelData.memberId
                    Layout.fillWidth: true
                    implicitHeight: 48
                    onClicked: form.showSuggestion(suggestion.modelData.memberId)
                    contentItem: RowLayout {
                        spacing: 12
                        MemberAvatar { memberId: suggestion.modelData.memberId; name: suggestion.modelData.name; photoPath: suggestion.modelData.photoPath; size: 32 }
                        AppText { Layout.fillWidth: true; text: suggestion.modelData.name; singleLine: true; elide: Text.ElideRight }
                        AppText { text: suggestion.modelData.number; color: Theme.colors.textSecondary; textStyle: Theme.text.caption }
                        SubscriptionStatusChip { chip: suggestion.modelData.chip }
                    }
                }
                // qmllint enable unqualified
            }
            PhoneField {
                id: phoneField
                objectName: "member-phone"
                Layout.fillWidth: true
                country: form.country
                label: screen.t.phone || ""
                hint: screen.t.phoneHint || ""
                supportingText: screen.t.phoneSupport || ""
                errorText: form.phoneError
                onEdited: function(text) { screen.userEdited = true; form.setPhone(text) }
            }
            Item {
                objectName: "member-birth-date"
                Layout.fillWidth: true
                implicitHeight: birthField.implicitHeight
                AppTextField {
                    id: birthField
                    width: parent.width
                    label: screen.t.birthDate || ""
                    text: form.birthDateText
                    endInset: 40
                    field.readOnly: true
                    field.activeFocusOnPress: false
                }
                MouseArea {
                    x: birthField.field.x
                    y: birthField.field.y
                    width: birthField.field.width
                    height: birthField.field.height
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screen.openDatePicker()
                }
                IconButton {
                    objectName: "member-birth-date-pick"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    y: birthField.field.y + (birthField.field.height - height) / 2
                    iconName: "calendar"
                    tooltip: screen.t.birthDate || ""
                    handler: screen.openDatePicker
                }
            }
            AppText { Layout.fillWidth: true; text: screen.t.gender || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
            ChoiceChipBar {
                objectName: "member-gender"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Layout.maximumHeight: 44
                options: [{ value: 0, label: screen.t.male || "" }, { value: 1, label: screen.t.female || "" }]
                selected: form.gender
                onChosen: function(value) { form.chooseGender(value) }
            }
            AppText { visible: form.genderError !== ""; Layout.fillWidth: true; text: form.genderError; color: Theme.colors.danger; textStyle: Theme.text.caption }
            AppTextArea {
                id: notesField
                objectName: "member-notes"
                Layout.fillWidth: true
                label: screen.t.notes || ""
                field.onTextChanged: if (!screen.filling && form.loaded) { screen.userEdited = true; form.setNotes(notesField.text) }
            }
            AppText { visible: form.formError !== ""; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: form.formError; color: Theme.colors.danger }
            AppButton {
                objectName: "member-save"
                Layout.fillWidth: true
                Layout.topMargin: 4
                expand: true
                label: screen.t.save || ""
                busy: form.saving
                handler: form.loaded ? function() { form.saveNow() } : null
            }
        }
    }
    function openDatePicker() {
        form.openBirthDatePicker(datePicker.model)
        datePicker.open()
    }
    CalendarDatePicker {
        id: datePicker
        app: screen.app
        onPicked: function(isoDate) { form.setBirthDate(isoDate) }
    }
    BottomSheet {
        id: duplicateSheet
        objectName: "member-duplicate-sheet"
        readonly property var d: form.duplicate
        onClosed: if (!form.saving) (d.field === "phone" ? phoneField : nameField).field.forceActiveFocus()
        contentItem: ColumnLayout {
            spacing: 12
            AppText { Layout.fillWidth: true; text: duplicateSheet.d.title || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                MemberAvatar { memberId: duplicateSheet.d.memberId || ""; name: duplicateSheet.d.name || ""; photoPath: duplicateSheet.d.photoPath || ""; size: 40 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText { Layout.fillWidth: true; text: duplicateSheet.d.name || ""; singleLine: true; elide: Text.ElideRight }
                    AppText { Layout.fillWidth: true; text: duplicateSheet.d.number || ""; color: Theme.colors.textSecondary }
                }
            }
            AppButton {
                objectName: "member-duplicate-open"
                Layout.fillWidth: true
                expand: true
                iconName: "person"
                label: duplicateSheet.d.open || ""
                handler: function() {
                    const id = duplicateSheet.d.memberId
                    duplicateSheet.close()
                    if (!screen.app) return
                    if (!form.editing) screen.app.router.pop()
                    screen.app.router.push("/members/" + id)
                }
            }
            AppButton {
                objectName: "member-duplicate-other"
                Layout.fillWidth: true
                expand: true
                filled: false
                label: duplicateSheet.d.other || ""
                handler: function() { duplicateSheet.close() }
            }
        }
    }
    BottomSheet {
        id: photoSheet
        objectName: "member-photo-sheet"
        contentItem: ColumnLayout {
            spacing: 12
            AppButton {
                objectName: "member-photo-gallery"
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "camera"
                label: screen.t.fromGallery || ""
                handler: function() { photoSheet.close(); form.pickPhotoNow() }
            }
            AppButton {
                objectName: "member-photo-remove"
                visible: form.photoPath !== ""
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "delete"
                label: screen.t.removePhoto || ""
                handler: function() { photoSheet.close(); form.removePhoto() }
            }
        }
    }
}
