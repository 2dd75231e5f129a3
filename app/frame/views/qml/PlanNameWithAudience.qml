import QtQuick
import Korvane.Frame

// A plan's name followed by its audience chip, wrapping under it when short of room.
Flow {
    property string name
    property string audience: "all"
    property var textStyle: Theme.text.body
    spacing: 8
    AppText { text: parent.name; textStyle: parent.textStyle; wrapMode: Text.NoWrap }
    PlanAudienceChip { audience: parent.audience; visible: parent.audience !== "all" }
}
