import QtQuick
import QtQuick.Window

// The bubble's window: borderless, see-through, above everything, on every
// workspace, never taking a click or the focus (the window manager is bypassed
// so none of that is undone). Its size is the bubble's with its shadow room.
Window {
    id: window

    property QtObject model

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
           | Qt.X11BypassWindowManagerHint
    color: "transparent"
    title: "Roamwise remark"
    width: view.implicitWidth
    height: view.implicitHeight

    BubbleView {
        id: view
        anchors.fill: parent
        model: window.model
    }
}
