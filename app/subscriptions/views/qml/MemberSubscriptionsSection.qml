import QtQuick

// Not built yet.
Item {
    property var app
    property string memberId
}
