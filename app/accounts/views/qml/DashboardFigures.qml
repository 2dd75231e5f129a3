import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Women and men among the members and the attendance, and the revenue by plan audience.
Rectangle {
    id: root
    property var figures: ({})
    readonly property var rows: root.figures.rows || []
    readonly property var columns: root.figures.columns || []
    objectName: "gender-summary-card"
    implicitHeight: column.implicitHeight + 32
    radius: 24
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border
    component Cell: AppText {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        horizontalAlignment: Text.AlignRight
        textStyle: Theme.text.subtitle
        color: Theme.colors.heading
    }
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        AppText {
            Layout.fillWidth: true
            text: root.figures.title || ""
            textStyle: Theme.text.caption
            color: Theme.colors.textSecondary
        }
        RowLayout {
            visible: root.rows.length > 0
            Layout.fillWidth: true
            Item { Layout.fillWidth: true; Layout.preferredWidth: 2 }
            // Qt 6.4's qmllint reports a delegate's own id as unqualified.
            // qmllint disable unqualified
            Repeater {
                model: root.columns
                delegate: AppText {
                    id: columnTitle
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    horizontalAlignment: Text.AlignRight
                    text: columnTitle.modelData
                    textStyle: Theme.text.caption
                    color: Theme.colors.textSecondary
                }
            }
            // qmllint enable unqualified
        }
        // qmllint disable unqualified
        Repeater {
            model: root.rows
            delegate: RowLayout {
                id: line
                required property var modelData
                Layout.fillWidth: true
                AppText { Layout.fillWidth: true; Layout.preferredWidth: 2; text: line.modelData.label; textStyle: Theme.text.body }
                Cell { text: line.modelData.women }
                Cell { text: line.modelData.men }
                Cell { visible: root.figures.showNotSet === true; text: line.modelData.unknown }
            }
        }
        // qmllint enable unqualified
        Rectangle {
            visible: root.figures.hasAudience === true
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.colors.border
        }
        AppText {
            visible: root.figures.hasAudience === true
            Layout.fillWidth: true
            text: root.figures.audienceTitle || ""
            textStyle: Theme.text.caption
            color: Theme.colors.textSecondary
        }
        Repeater {
            model: root.figures.hasAudience === true ? root.figures.audience : []
            delegate: RowLayout {
                id: amountLine
                required property var modelData
                Layout.fillWidth: true
                AppText { Layout.fillWidth: true; text: amountLine.modelData.label; textStyle: Theme.text.body }
                AppText { text: amountLine.modelData.amount; textStyle: Theme.text.subtitle; color: Theme.colors.heading }
            }
        }
    }
}
