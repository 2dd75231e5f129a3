import QtQuick

// The note of a report without rows; `note` is {icon, title, body}.
ReportMessagePanel {
    property var note: ({})
    iconName: note.icon || ""
    title: note.title || ""
    body: note.body || ""
}
