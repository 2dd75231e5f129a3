import QtQuick
import QtQuick.Layouts
import Korvane.Frame

RowLayout {
    id: row
    property string dateText
    property string resultText
    property Component badge: null
    spacing: 8
    AppText { Layout.fillWidth: true; text: row.dateText; textStyle: Theme.text.body }
    Loader { sourceComponent: row.badge; active: row.badge !== null; visible: active }
    AppText { text: row.resultText; textStyle: Theme.text.body; color: Theme.colors.textSecondary; wrapMode: Text.NoWrap }
}
