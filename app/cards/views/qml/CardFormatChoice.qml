import QtQuick
import Korvane.Frame

// The card's two formats side by side, one of them chosen; no check mark.
SegmentedControl {
    id: choice
    property string storyLabel
    property string squareLabel
    segmentPrefix: "member-card-format-"
    implicitWidth: 320
    options: [{ value: "story", label: choice.storyLabel }, { value: "square", label: choice.squareLabel }]
}
