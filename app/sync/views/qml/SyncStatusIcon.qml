import QtQuick

// The four 16 px line icons of the sync bar: sync, cloud with a tick, cloud with an
// upward arrow, crossed-out cloud.
Canvas {
    id: icon
    property string name
    property color color
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onPaint: {
        const g = getContext("2d")
        const s = width / 24
        g.reset()
        g.scale(s, s)
        g.strokeStyle = icon.color
        g.lineWidth = 2
        g.lineCap = "round"
        g.lineJoin = "round"
        g.beginPath()
        if (icon.name === "sync") {
            g.arc(12, 12, 7, Math.PI * 1.1, Math.PI * 1.9)
            g.moveTo(17, 4); g.lineTo(18.7, 8.2); g.lineTo(14.5, 8.5)
            g.moveTo(18.6, 14.5); g.arc(12, 12, 7, Math.PI * 0.1, Math.PI * 0.9)
            g.moveTo(7, 20); g.lineTo(5.3, 15.8); g.lineTo(9.5, 15.5)
        } else {
            // cloud
            g.moveTo(7, 18)
            g.arc(7, 14.5, 3.5, Math.PI * 0.5, Math.PI * 1.5)
            g.arc(12, 10, 5, Math.PI * 1.1, Math.PI * 1.95)
            g.arc(17.5, 14.5, 3.5, Math.PI * 1.5, Math.PI * 0.5)
            g.closePath()
            if (icon.name === "cloud-done") {
                g.moveTo(9.5, 14.5); g.lineTo(11.3, 16.2); g.lineTo(14.8, 12.8)
            } else if (icon.name === "cloud-upload") {
                g.moveTo(12, 16.5); g.lineTo(12, 11.5)
                g.moveTo(10, 13.3); g.lineTo(12, 11.3); g.lineTo(14, 13.3)
            } else if (icon.name === "cloud-off") {
                g.moveTo(3, 3); g.lineTo(21, 21)
            }
        }
        g.stroke()
    }
}
