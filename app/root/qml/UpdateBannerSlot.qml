import QtQuick

// Where the update banner goes; empty until the update views arrive.
Item { implicitHeight: 0 }
