import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// A card with a small title above its content.
AppCard {
    id: root
    property string title
    default property alias body: column.data
    ColumnLayout {
        id: column
        width: root.width - 2 * root.padding
        spacing: 8
        AppText {
            Layout.fillWidth: true
            text: root.title
            textStyle: Theme.text.caption
            color: Theme.colors.textSecondary
        }
    }
}
