import QtQuick
import QtQuick.Window

// The look both secondary windows share: black, dark, the title area merged with
// the content, a centred white title and three window buttons drawn by us. The
// window has no frame of its own; moving and resizing are handed to the window
// manager, so they feel like every other window's.
Window {
    id: win

    /// The content, laid out over the whole window (it extends under the title area).
    default property alias content: body.data
    /// Height of the title area the content reaches under.
    readonly property int titleAreaHeight: 53
    /// The interface language is Russian (the window buttons' names follow it).
    property bool ru: false
    /// The window buttons' names for assistive tools: close, minimise, zoom.
    readonly property var buttonNames: ru ? ["Закрыть", "Свернуть", "Развернуть"]
                                          : ["Close", "Minimise", "Zoom"]

    width: 720
    height: 509
    minimumWidth: 460
    minimumHeight: 500
    color: "black"
    flags: Qt.Window | Qt.FramelessWindowHint

    Item {
        id: body
        anchors.fill: parent
    }

    // Dragging the title area moves the window.
    MouseArea {
        id: titleArea
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        acceptedButtons: Qt.LeftButton
        onPressed: win.startSystemMove()
        onDoubleClicked: win.visibility === Window.Maximized ? win.showNormal() : win.showMaximized()
    }

    Text {
        objectName: "rwTitle"
        text: win.title
        color: "white"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        // The window's own name says it.
        Accessible.ignored: true
        anchors.horizontalCenter: parent.horizontalCenter
        y: 25 - height / 2
    }

    // Close, minimise, zoom: centres at x = 35, 55 and 75, 25 points below the top.
    Row {
        id: buttons
        x: 29
        y: 19
        spacing: 8
        property bool hovered: closeButton.hovered || minButton.hovered || zoomButton.hovered
        property bool focused: closeButton.activeFocus || minButton.activeFocus
                               || zoomButton.activeFocus

        WindowButton {
            id: closeButton
            objectName: "closeButton"
            accessibleName: win.buttonNames[0]
            tint: "#ff5f57"
            glyph: "close"
            active: win.active || buttons.hovered
            showGlyph: buttons.hovered || buttons.focused
            onClicked: win.close()
        }
        WindowButton {
            id: minButton
            objectName: "minimiseButton"
            accessibleName: win.buttonNames[1]
            tint: "#febc2e"
            glyph: "minimise"
            active: win.active || buttons.hovered
            showGlyph: buttons.hovered || buttons.focused
            onClicked: win.showMinimized()
        }
        WindowButton {
            id: zoomButton
            objectName: "zoomButton"
            accessibleName: win.buttonNames[2]
            tint: "#28c840"
            glyph: "zoom"
            active: win.active || buttons.hovered
            showGlyph: buttons.hovered || buttons.focused
            onClicked: win.visibility === Window.Maximized ? win.showNormal() : win.showMaximized()
        }
    }

    // The edges resize through the window manager.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 8, w: 5, h: -16, shape: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -5, y: 8, w: 5, h: -16, shape: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 8, y: 0, w: -16, h: 4, shape: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 8, y: -5, w: -16, h: 5, shape: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 8, h: 8, shape: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, x: -8, y: 0, w: 8, h: 8, shape: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: -8, w: 8, h: 8, shape: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -8, y: -8, w: 8, h: 8, shape: Qt.SizeFDiagCursor }
        ]
        MouseArea {
            required property var modelData
            x: modelData.x < 0 ? win.width + modelData.x : modelData.x
            y: modelData.y < 0 ? win.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? win.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? win.height + modelData.h : modelData.h
            cursorShape: modelData.shape
            onPressed: win.startSystemResize(modelData.edges)
        }
    }

    Shortcut {
        sequence: "Escape"
        onActivated: win.close()
    }
}
