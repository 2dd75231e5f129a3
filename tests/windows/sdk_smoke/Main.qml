import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: root
    width: 480
    height: 320
    visible: true
    title: "sdk_smoke"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Text {
            width: parent.width
            font.pixelSize: 28
            text: "مرحباً بكم في النادي"
        }
        Text {
            width: parent.width
            font.pixelSize: 16
            text: arabicDate + " (" + damascusOffset / 3600 + ")"
        }
        Row {
            anchors.left: parent.left // the start side: mirrored to the right
            spacing: 12
            Image {
                source: "mark.svg"
                sourceSize.width: 64
                sourceSize.height: 64
            }
            Button {
                id: button
                property int presses: 0
                text: presses === 0 ? "تسجيل الدخول" : "ضغطات: " + presses
                onClicked: presses += 1
            }
        }
    }
}
