import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Root
import Korvane.Sync

// The frame around the four areas: a side menu on wide windows (expanded from
// 1200), a bottom bar on narrow ones, nothing in kiosk mode; the branches fade
// through on a tab switch and keep their page stacks.
Item {
    id: shell
    required property AppRootController app
    readonly property bool isShell: true
    readonly property bool wide: Ui.wide(width)
    readonly property bool expanded: Ui.expanded(width)
    readonly property bool kiosk: app.kiosk
    readonly property bool showSideMenu: wide && !kiosk
    readonly property bool showBottomBar: !wide && !kiosk
    readonly property Item contentArea: content
    // Driven by the root navigator's page transitions like any page's; a plain page,
    // the shell stays in place while a page slides in over it.
    property real enter: 1.0
    property real covered: 0.0

    SyncLifecycleScope { app: shell.app }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        AppSideMenu {
            visible: shell.showSideMenu
            Layout.fillHeight: true
            Layout.preferredWidth: shell.expanded ? 232 : 96
            expanded: shell.expanded
            items: shell.app.tabs
            selectedIndex: shell.app.selectedTab
            onTapped: index => shell.app.tapTab(index)
        }
        Rectangle {
            visible: shell.showSideMenu
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.colors.border
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            SyncStatusBar { Layout.fillWidth: true; app: shell.app }
            UpdateBannerSlot { Layout.fillWidth: true; app: shell.app }
            Item {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                FadeThroughStack {
                    id: branches
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: shell.wide && !shell.kiosk ? Math.min(parent.width, Ui.contentMaxWidth()) : parent.width
                    currentIndex: shell.app.router.currentBranch
                    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
                    // qmllint disable unqualified
                    Repeater {
                        model: 4
                        BranchStack {
                            required property int index
                            branch: index
                            app: shell.app
                            anchors.fill: parent
                            visible: branches.childVisible(index)
                            enabled: index === branches.currentIndex
                            opacity: branches.childOpacity(index)
                            scale: branches.childScale(index)
                        }
                    }
                    // qmllint enable unqualified
                }
            }
            AppBottomBar {
                visible: shell.showBottomBar
                Layout.fillWidth: true
                items: shell.app.tabs
                selectedIndex: shell.app.selectedTab
                onTapped: index => shell.app.tapTab(index)
            }
        }
    }
}
