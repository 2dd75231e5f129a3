import QtQuick
import QtQuick.Shapes

// Line glyphs the frame's icon set does not have, drawn on the same 24 x 24 grid.
Item {
    id: glyph
    property string name
    property color color: "black"
    readonly property var paths: ({
        "moon": "M20 14.5A8.5 8.5 0 1 1 9.5 4A6.8 6.8 0 0 0 20 14.5Z",
        "ticket": "M3 6H21V9.5A2.5 2.5 0 0 0 21 14.5V18H3V14.5A2.5 2.5 0 0 0 3 9.5Z M14 7V8.5 M14 11.25V12.75 M14 15.5V17"
    })
    implicitWidth: 24
    implicitHeight: 24
    Shape {
        width: 24; height: 24
        scale: Math.min(glyph.width, glyph.height) / 24
        transformOrigin: Item.TopLeft
        x: (glyph.width - 24 * scale) / 2
        y: (glyph.height - 24 * scale) / 2
        ShapePath {
            strokeColor: glyph.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: glyph.paths[glyph.name] || "" }
        }
    }
}
