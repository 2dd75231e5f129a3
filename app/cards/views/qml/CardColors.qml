pragma Singleton
import QtQuick
import Korvane.Frame

// The theme colour of a status line's role.
QtObject {
    function role(name: string): color {
        switch (name) {
        case "warning": return Theme.colors.warning
        case "success": return Theme.colors.success
        case "error": return Theme.colors.danger
        default: return Theme.colors.textMuted
        }
    }
}
