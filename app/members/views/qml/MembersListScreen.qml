import QtQuick
import QtQuick.Controls.Basic as T
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Members

// The Members tab: search, filter chips and the list; the controller decides.
Item {
    id: screen
    property var app
    property var entry: ({})
    property var args: ({})
    MembersListController { id: list; app: screen.app }
    property alias list: list
    readonly property var t: list.texts
    function openNew() { if (screen.app) screen.app.router.push("/members/new") }

    // A toggle chip with an icon, in the look of the choice chips beside it.
    component FilterChip: T.AbstractButton {
        id: chip
        property string iconName
        property string label
        checkable: false
        Layout.preferredHeight: 36
        Layout.alignment: Qt.AlignVCenter
        leftPadding: 12; rightPadding: 12
        Accessible.role: Accessible.CheckBox
        Accessible.checked: chip.checked
        Accessible.name: chip.label
        background: Rectangle {
            radius: height / 2
            color: chip.checked ? Theme.colors.fill : "transparent"
            border.width: 1
            border.color: chip.checked ? Theme.colors.text : Theme.colors.border
        }
        contentItem: RowLayout {
            spacing: 6
            AppIcon {
                name: chip.iconName
                color: chip.checked ? Theme.colors.text : Theme.colors.textSecondary
                Layout.preferredWidth: 16; Layout.preferredHeight: 16
            }
            AppText {
                text: chip.label
                textStyle: chip.checked ? Theme.text.label : Theme.text.caption
                color: chip.checked ? Theme.colors.text : Theme.colors.textSecondary
                singleLine: true
            }
        }
    }

    AppBar {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: screen.t.title || ""
    }
    ColumnLayout {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.topMargin: 0
        spacing: 8
        AppTextField {
            objectName: "members-search"
            Layout.fillWidth: true
            hint: screen.t.searchHint || ""
            field.onTextEdited: list.setQuery(field.text)
        }
        ChoiceChipBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.maximumHeight: 44
            options: list.statusChips
            selected: list.status
            onChosen: function(value) { list.setStatus(value) }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.maximumHeight: 44
            Accessible.name: screen.t.genderGroup || ""
            spacing: 8
            ChoiceChipBar {
                Layout.preferredWidth: contentWidth
                Layout.preferredHeight: 44
                options: list.genderChips
                selected: list.gender
                onChosen: function(value) { list.setGender(value) }
            }
            FilterChip {
                objectName: "phone-filter-none"
                visible: list.showNoPhoneChip
                iconName: "phone-off"
                label: screen.t.noNumber || ""
                checked: list.noPhoneOnly
                onClicked: list.toggleNoPhone()
            }
            FilterChip {
                objectName: "dormant-filter"
                visible: list.showDormantChip
                iconName: "dormant"
                label: screen.t.dormant || ""
                checked: list.dormantOnly
                onClicked: list.toggleDormant()
            }
            Item { Layout.fillWidth: true }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                visible: list.body === "loading"
                width: parent.width
                spacing: 8
                Repeater { model: 8; SkeletonListRow { width: parent.width } }
            }
            AppText {
                visible: list.body === "failure" || list.body === "noMatch"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 520)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: list.body === "failure" ? (screen.t.failure || "") : list.noMatchText
                color: Theme.colors.textSecondary
            }
            ColumnLayout {
                visible: list.body === "empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                spacing: 12
                AppIcon { name: "people"; color: Theme.colors.textSecondary; Layout.preferredWidth: 56; Layout.preferredHeight: 56; Layout.alignment: Qt.AlignHCenter }
                AppText { text: screen.t.emptyTitle || ""; textStyle: Theme.text.title; Layout.alignment: Qt.AlignHCenter }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.t.emptyBody || ""
                    color: Theme.colors.textSecondary
                }
                AppButton { Layout.alignment: Qt.AlignHCenter; label: screen.t.newMember || ""; handler: screen.openNew }
            }
            ListView {
                objectName: "members-list"
                visible: list.body === "list"
                anchors.fill: parent
                clip: true
                reuseItems: true
                model: list.rows
                // Room under the last row: the floating button never covers its chip.
                footer: Item { width: 1; height: 96 }
                // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                // qmllint disable unqualified
                delegate: T.ItemDelegate {
                    id: row
                    required property string memberId
                    required property string name
                    required property string subtitle
                    required property string photoPath
                    required property bool needsFix
                    required property bool dormant
                    required property bool noPhone
                    required property var chip
                    width: ListView.view.width
                    height: 64
                    Accessible.name: name
                    onClicked: {
                        if (!screen.app) return
                        avatar.depart()
                        screen.app.router.push("/members/" + memberId)
                    }
                    // The photo is named so a tap can send it off; naming it creates the
                    // content at once instead of deferred.
                    contentItem: RowLayout { // qmllint disable deferred-property-id
                        spacing: 12
                        MemberAvatar { id: avatar; memberId: row.memberId; name: row.name; photoPath: row.photoPath; size: 40; hero: true }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            AppText { Layout.fillWidth: true; text: row.name; singleLine: true; elide: Text.ElideRight }
                            AppText {
                                Layout.fillWidth: true
                                text: row.subtitle
                                singleLine: true
                                elide: Text.ElideRight
                                textStyle: Theme.text.caption
                                color: Theme.colors.textSecondary
                            }
                        }
                        AppIcon {
                            objectName: "member-needs-fix-" + row.memberId
                            visible: row.needsFix
                            name: "error-circle"
                            color: Theme.colors.danger
                            Layout.preferredWidth: 16; Layout.preferredHeight: 16
                            Accessible.name: screen.t.needsFix || ""
                        }
                        DormantTag {
                            objectName: "member-dormant-" + row.memberId
                            visible: row.dormant
                            label: screen.t.dormant || ""
                        }
                        AppIcon {
                            objectName: "member-no-phone-" + row.memberId
                            visible: row.noPhone
                            name: "phone-off"
                            color: Theme.colors.textMuted
                            Layout.preferredWidth: 16; Layout.preferredHeight: 16
                            Accessible.name: screen.t.noPhone || ""
                        }
                        SubscriptionStatusChip { chip: row.chip }
                    }
                }
                // qmllint enable unqualified
            }
        }
    }
    AppButton {
        id: newButton
        objectName: "members-new"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 24
        // One line whatever the language: as wide as its icon and label.
        width: Math.ceil(implicitWidth) + 2
        iconName: "plus"
        label: screen.t.newMember || ""
        handler: screen.openNew
    }
}
