import QtQuick

// Where the sync status bar goes; empty until the sync views arrive.
Item { implicitHeight: 0 }
