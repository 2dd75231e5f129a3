import QtQuick
import QtQuick.Controls.Basic as T
import Korvane.Frame

// A multi-line text field in AppTextField's look: label, hint, supporting text and
// error at the start side; between `minimumLines` and `maximumLines` high, scrolling
// beyond that.
Column {
    id: root
    property alias text: area.text
    property alias field: area
    property string label
    property string hint
    property string supportingText
    property string errorText
    property int minimumLines: 2
    property int maximumLines: 4
    readonly property real lineHeight: Math.ceil(metrics.height)
    spacing: 4

    FontMetrics { id: metrics; font: Theme.text.body.font }

    AppText {
        width: root.width
        text: root.label
        visible: root.label !== ""
        textStyle: Theme.text.caption
        color: Theme.colors.textSecondary
    }
    T.ScrollView {
        id: scroller
        width: root.width
        height: Math.max(root.minimumLines, Math.min(root.maximumLines, area.lineCount)) * root.lineHeight
                + area.topPadding + area.bottomPadding
        T.ScrollBar.horizontal.policy: T.ScrollBar.AlwaysOff
        // Lines wrap: the scrolled plane is as wide as the box.
        contentWidth: availableWidth
        background: Rectangle {
            radius: 10
            color: Theme.colors.fill
            border.width: 1
            border.color: root.errorText !== "" ? Theme.colors.dangerStrong
                          : area.activeFocus ? Theme.colors.text : Theme.colors.border
        }
        T.TextArea {
            id: area
            // As wide as the box, so lines wrap there and the text starts at its start side.
            width: scroller.availableWidth
            leftPadding: 16; rightPadding: 16
            topPadding: 14; bottomPadding: 14
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignLeft
            font: Theme.text.body.font
            color: Theme.colors.text
            placeholderText: root.hint
            placeholderTextColor: Theme.colors.textMuted
            selectionColor: Theme.alpha(Theme.colors.text, 0.25)
            selectedTextColor: Theme.colors.text
            background: null
        }
    }
    AppText {
        width: root.width
        visible: root.errorText !== "" || root.supportingText !== ""
        text: root.errorText !== "" ? root.errorText : root.supportingText
        maximumLineCount: 2
        elide: Text.ElideRight
        textStyle: Theme.text.caption
        color: root.errorText !== "" ? Theme.colors.danger : Theme.colors.textMuted
    }
}
