import QtQuick
import QtQuick.Layouts
import Korvane.Frame
import Korvane.Server

// WhatsApp chat with support (filled), or a call when only a phone is known, or
// nothing at all.
Item {
    id: root
    property QtObject app
    property string message
    property string label
    SupportButtonController { id: support; app: root.app }
    visible: support.hasWhatsApp || support.hasPhone
    implicitWidth: support.hasWhatsApp ? chat.implicitWidth : callButton.implicitWidth
    implicitHeight: visible ? (support.hasWhatsApp ? chat.implicitHeight : callButton.implicitHeight) : 0
    AppButton {
        id: chat
        visible: support.hasWhatsApp
        anchors.left: parent.left
        anchors.right: parent.right
        expand: true
        label: root.label !== "" ? root.label : support.defaultLabel
        handler: function() { support.openChat(root.message) }
    }
    TextLinkButton {
        id: callButton
        visible: !support.hasWhatsApp && support.hasPhone
        label: support.callLabel
        handler: function() { support.call() }
    }
}
