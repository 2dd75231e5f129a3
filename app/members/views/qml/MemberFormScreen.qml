import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// New and edit member; the controller checks and saves.
Item {
    id: screen
    property QtObject app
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
        onChanged: {
            if (form.loaded && nameField.text === "" && form.name !== "") nameField.text = form.name
            if (form.loaded && phoneField.text === "" && form.phone !== "") phoneField.text = form.phone
            if (form.loaded && notesField.text === "" && form.notes !== "") notesField.text = form.notes
        }
    }
    property alias form: form
    readonly property var t: form.texts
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
            AppIcon { anchors.centerIn: parent; width: 32; height: 32; name: "plus"; color: Theme.colors.textSecondary }
        }
        MemberAvatar {
            visible: field.photoPath !== ""
            anchors.fill: parent
            size: 96
            photoPath: field.photoPath
        }
        MouseArea { anchors.fill: parent; onClicked: field.tapped() }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            x: 24; y: 24
            width: Math.min(parent.width - 48, 640)
            spacing: 12
            AppText { text: screen.t.title || ""; textStyle: Theme.text.headline }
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
                field.onTextEdited: form.setName(nameField.text)
                Component.onCompleted: if (!form.editing) nameField.field.forceActiveFocus()
            }
            AppText {
                visible: form.suggestions.length > 0
                text: screen.t.suggestionsTitle || ""
                textStyle: Theme.text.caption
                color: Theme.colors.textSecondary
            }
            Repeater {
                model: form.suggestions
                delegate: T.ItemDelegate {
                    required property var modelData
                    objectName: "member-suggestion-" + modelData.memberId
                    Layout.fillWidth: true
                    height: 48
                    onClicked: form.showSuggestion(modelData.memberId)
                    contentItem: RowLayout {
                        spacing: 12
                        MemberAvatar { memberId: modelData.memberId; name: modelData.name; photoPath: modelData.photoPath; size: 32 }
                        AppText { Layout.fillWidth: true; text: modelData.name; singleLine: true; elide: Text.ElideRight }
                        AppText { text: modelData.number; color: Theme.colors.textSecondary; textStyle: Theme.text.caption }
                        SubscriptionStatusChip { chip: modelData.chip }
                    }
                }
            }
            AppTextField {
                id: phoneField
                objectName: "member-phone"
                Layout.fillWidth: true
                label: screen.t.phone || ""
                supportingText: screen.t.phoneSupport || ""
                ltr: true
                errorText: form.phoneError
                field.onTextEdited: form.setPhone(phoneField.text)
                Component.onCompleted: if (screen.args.focusPhone === true) phoneField.field.forceActiveFocus()
            }
            AppText { text: screen.t.birthDate || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
            Rectangle {
                objectName: "member-birth-date"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                radius: 10
                color: Theme.colors.fill
                border.width: 1
                border.color: Theme.colors.border
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    text: form.birthDateText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { datePicker.model.openBirthDate(form.birthDate); datePicker.open() }
                }
            }
            AppText { text: screen.t.gender || ""; textStyle: Theme.text.caption; color: Theme.colors.textSecondary }
            ChoiceChipBar {
                objectName: "member-gender"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Layout.maximumHeight: 44
                options: [{ value: 0, label: screen.t.male || "" }, { value: 1, label: screen.t.female || "" }]
                selected: form.gender
                onChosen: function(value) { form.chooseGender(value) }
            }
            AppText { visible: form.genderError !== ""; text: form.genderError; color: Theme.colors.danger }
            AppTextField {
                id: notesField
                Layout.fillWidth: true
                label: screen.t.notes || ""
                field.onTextEdited: form.setNotes(notesField.text)
            }
            AppText { visible: form.formError !== ""; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: form.formError; color: Theme.colors.danger }
            AppButton {
                Layout.fillWidth: true
                expand: true
                label: screen.t.save || ""
                busy: form.saving
                handler: function() { form.saveNow() }
            }
        }
    }
    CalendarDatePicker {
        id: datePicker
        parent: screen
        onPicked: function(isoDate) { form.setBirthDate(isoDate) }
    }
    T.Drawer {
        id: duplicateSheet
        objectName: "member-duplicate-sheet"
        parent: screen
        edge: Qt.BottomEdge
        width: screen.width
        height: dupColumn.implicitHeight + 48
        background: Rectangle { color: Theme.colors.surface; radius: 16 }
        readonly property var d: form.duplicate
        onClosed: (d.field === "phone" ? phoneField : nameField).field.forceActiveFocus()
        ColumnLayout {
            id: dupColumn
            x: 24; y: 24
            width: parent.width - 48
            spacing: 12
            AppText { Layout.fillWidth: true; text: duplicateSheet.d.title || ""; textStyle: Theme.text.title; wrapMode: Text.WordWrap }
            RowLayout {
                spacing: 12
                MemberAvatar { memberId: duplicateSheet.d.memberId || ""; name: duplicateSheet.d.name || ""; photoPath: duplicateSheet.d.photoPath || ""; size: 40 }
                ColumnLayout {
                    AppText { text: duplicateSheet.d.name || "" }
                    AppText { text: duplicateSheet.d.number || ""; color: Theme.colors.textSecondary }
                }
            }
            AppButton {
                objectName: "member-duplicate-open"
                Layout.fillWidth: true
                expand: true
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
    T.Drawer {
        id: photoSheet
        objectName: "member-photo-sheet"
        parent: screen
        edge: Qt.BottomEdge
        width: screen.width
        height: photoColumn.implicitHeight + 48
        background: Rectangle { color: Theme.colors.surface; radius: 16 }
        ColumnLayout {
            id: photoColumn
            x: 24; y: 24
            width: parent.width - 48
            spacing: 12
            AppButton {
                objectName: "member-photo-gallery"
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "plus"
                label: screen.t.fromGallery || ""
                handler: function() { photoSheet.close(); form.pickPhotoNow() }
            }
            AppButton {
                objectName: "member-photo-remove"
                visible: form.photoPath !== ""
                Layout.fillWidth: true
                expand: true
                filled: false
                iconName: "close"
                label: screen.t.removePhoto || ""
                handler: function() { photoSheet.close(); form.removePhoto() }
            }
        }
    }
}
