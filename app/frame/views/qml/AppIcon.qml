import QtQuick
import Korvane.Frame

// An icon of the app's family by name. Directional icons (arrows, chevrons, sign-in
// and sign-out, send) follow the layout direction in scope; `mirrored` forces a flip.
AppIconPainter {
    layoutMirrored: LayoutMirroring.enabled
}
