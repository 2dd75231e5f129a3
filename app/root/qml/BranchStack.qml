import QtQuick
import QtQuick.Controls.Basic
import Korvane.Frame
import Korvane.Root

// The page stack of one shell branch.
StackView {
    id: stack
    required property AppRootController app
    property int branch: 0
    readonly property Router router: app.router
    clip: true

    // Qt 6.4's qmllint reports this file's ids as unqualified inside a component.
    // qmllint disable unqualified
    Component { id: pageComponent; RoutePage { app: stack.app } }
    // qmllint enable unqualified
    function resetTo(pages) {
        if (pages.length === 0) { clear(); return }
        const items = []
        for (const p of pages) items.push(pageComponent, { entry: p })
        replace(null, items, StackView.Immediate)
    }
    Component.onCompleted: resetTo(router.branchPages(branch))
    Connections {
        target: stack.router
        function onBranchReset(b, pages) { if (b === stack.branch) stack.resetTo(pages) }
        function onBranchPushed(b, page) { if (b === stack.branch) stack.push(pageComponent, { entry: page }) }
        function onBranchPopped(b) { if (b === stack.branch && stack.depth > 1) stack.pop() }
    }
    pushEnter: PageTransitions.pushEnter
    pushExit: PageTransitions.pushExit
    popEnter: PageTransitions.popEnter
    popExit: PageTransitions.popExit
}
