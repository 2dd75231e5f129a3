import QtQuick

// Not built yet.
Item {
    property var app
    property var entry: ({})
    property var args: ({})
}
