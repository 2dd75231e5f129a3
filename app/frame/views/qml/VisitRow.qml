import QtQuick
import QtQuick.Layouts
import Korvane.Frame

RowLayout {
    property string dateText
    property string resultText
    property Component badge: null
    spacing: 8
    AppText { Layout.fillWidth: true; text: dateText; textStyle: Theme.text.body }
    Loader { sourceComponent: badge; active: badge !== null; visible: active }
    AppText { text: resultText; textStyle: Theme.text.body; color: Theme.colors.textSecondary; wrapMode: Text.NoWrap }
}
