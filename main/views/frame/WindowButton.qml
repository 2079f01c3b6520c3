import QtQuick
import Roamwise.Ui

// One of the three round window buttons: its colour while the window is active,
// grey otherwise, and its symbol while the pointer is over the group or the
// keyboard is on it. Tab reaches it; Enter or Space presses it.
Item {
    id: button

    property color tint
    /// "close", "minimise" or "zoom".
    property string glyph
    property bool active: true
    property bool showGlyph: false
    readonly property alias hovered: area.containsMouse
    /// What assistive tools call it ("Close"), in the interface language.
    property string accessibleName
    signal clicked()

    width: 12
    height: 12
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    FocusRing {
        visible: button.activeFocus
        controlRadius: button.width / 2
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.active ? (area.pressed ? Qt.darker(button.tint, 1.25) : button.tint) : "#3a3a3c"
        border.width: 0.5
        border.color: button.active ? Qt.darker(button.tint, 1.35) : "#4a4a4c"
    }

    // The symbols, drawn with rectangles so they stay crisp at this size.
    Item {
        anchors.centerIn: parent
        width: 6
        height: 6
        visible: button.showGlyph
        opacity: 0.6

        Rectangle { // the bar of "minimise", one stroke of "close" and of "zoom"
            anchors.centerIn: parent
            width: button.glyph === "close" ? 7.5 : 6.5
            height: 1.2
            color: "black"
            rotation: button.glyph === "close" ? 45 : 0
        }
        Rectangle { // the second stroke of "close" and of "zoom"
            anchors.centerIn: parent
            visible: button.glyph !== "minimise"
            width: button.glyph === "close" ? 7.5 : 6.5
            height: 1.2
            color: "black"
            rotation: button.glyph === "close" ? -45 : 90
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -3
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
