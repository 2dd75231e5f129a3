import QtQuick
import QtQuick.Layouts
import Korvane.Frame

// Subscriptions of the Accounts period sold at a price other than the plan's.
ReportPageScreen {
    id: screen
    pageName: "custom-prices"
    header: Component {
        // The period picker goes here, 8 px above and below.
        Item { implicitHeight: 8 }
    }
}
