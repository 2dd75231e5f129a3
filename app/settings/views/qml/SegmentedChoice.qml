import QtQuick
import Korvane.Frame

// A single-choice segmented control at full width, in the app's one segmented look:
// equal segments, no check mark, one always chosen.
SegmentedControl {}
