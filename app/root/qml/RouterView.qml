import QtQuick
import QtQuick.Controls.Basic
import Korvane.Frame
import Korvane.Root

// The root navigator: the shell, or top-level pages over it or instead of it.
StackView {
    id: stack
    required property AppRootController app
    readonly property Router router: app.router
    // The shell's content area (beside its menu) while the shell is on top.
    readonly property var shell: isShellItem(currentItem) ? currentItem : null
    readonly property Item contentArea: shell ? shell.contentArea : null

    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    Component { id: pageComponent; RoutePage { app: stack.app } }
    // qmllint enable unqualified
    // The shell, with all the desk's parts it holds, is loaded by its URL when first shown:
    // the splash needs none of it.
    property Component shellComponent: null

    function isShellItem(item) { return !!item && item.isShell === true }
    // A component and its properties, as the stack view takes them.
    function make(entry) {
        if (entry.shell && !shellComponent) shellComponent = Qt.createComponent("AppShell.qml")
        return entry.shell ? [shellComponent, { app: stack.app }] : [pageComponent, { entry: entry }]
    }
    function resetTo(entries) {
        if (entries.length === 1 && entries[0].shell && depth > 0 && get(0).isShell) {
            pop(get(0))
            return
        }
        if (entries.length === 0) { clear(); return }
        const items = []
        for (const e of entries) items.push(...make(e))
        replace(null, items)
    }

    Component.onCompleted: {
        const entries = router.rootPages()
        if (entries.length > 0) resetTo(entries)
    }
    Connections {
        target: stack.router
        function onRootReset(entries) { stack.resetTo(entries) }
        function onRootPushed(entry) { stack.push(...stack.make(entry)) }
        function onRootPopped() { if (stack.depth > 1) stack.pop() }
    }

    replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.motionDuration(200) } }
    replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.motionDuration(200) } }
    pushEnter: PageTransitions.pushEnter
    pushExit: PageTransitions.pushExit
    popEnter: PageTransitions.popEnter
    popExit: PageTransitions.popExit
}
