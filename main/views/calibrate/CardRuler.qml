import QtQuick
import Roamwise.Ui

// A bar between two marks whose ends are dragged until they meet the short
// edges of a bank card held flat against the screen. length is the distance
// between the marks in the window's pixels.
Item {
    id: ruler

    /// The distance between the marks; set to start, then follows the dragging.
    property real length: 200
    /// The card's length as the ruler labels it.
    property string label: "85.60 mm"
    /// The user dragged an end.
    signal adjusted()
    /// The display's width in millimetres that a length of the ruler measures;
    /// what assistive tools read as each end's value.
    property var widthMm: px => 0
    /// What assistive tools call the two ends.
    property var endNames: ["Left end", "Right end"]

    readonly property color orange: Qt.rgba(0.93, 0.39, 0.20, 1)
    readonly property real handle: 22
    /// The marks stay centred, so either end can be dragged.
    readonly property real markLeft: (width - length) / 2
    readonly property real markRight: markLeft + length

    implicitHeight: 96

    function setLength(value) {
        length = Math.max(handle * 2, Math.min(width - handle, value))
        adjusted()
    }

    Text {
        objectName: "cardWidth"
        text: ruler.label
        color: "#8e8e93"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
    }

    // The marks the card's edges go against.
    Repeater {
        model: [ruler.markLeft, ruler.markRight]
        Rectangle {
            required property real modelData
            x: modelData - 1
            y: 20
            width: 2
            height: ruler.height - 20
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }

    Rectangle {
        objectName: "bar"
        x: ruler.markLeft
        width: ruler.length
        height: 6
        radius: 3
        y: 20 + (ruler.height - 20) / 2 - height / 2
        color: ruler.orange
    }

    Repeater {
        model: 2
        Rectangle {
            id: knob
            required property int index
            readonly property bool isRight: index === 1
            objectName: isRight ? "rightEnd" : "leftEnd"
            width: ruler.handle
            height: ruler.handle
            radius: width / 2
            x: (isRight ? ruler.markRight : ruler.markLeft) - width / 2
            y: 20 + (ruler.height - 20) / 2 - height / 2
            color: drag.pressed ? "white" : Qt.rgba(0.92, 0.92, 0.94, 1)
            border.color: ruler.orange
            border.width: 3

            // A slider for the keyboard and assistive tools: Tab reaches each
            // end, Left and Right move it outwards or inwards by two pixels (the
            // other end follows, the marks stay centred), and its value is the
            // width it measures. Qt reads value and its bounds by these names.
            readonly property real value: ruler.widthMm(ruler.length)
            readonly property real minimumValue: ruler.widthMm(ruler.handle * 2)
            readonly property real maximumValue: ruler.widthMm(ruler.width - ruler.handle)
            readonly property real stepSize: 0
            activeFocusOnTab: true
            Accessible.role: Accessible.Slider
            Accessible.name: ruler.endNames[index]
            Accessible.focusable: true
            Accessible.onIncreaseAction: ruler.setLength(ruler.length + 2)
            Accessible.onDecreaseAction: ruler.setLength(ruler.length - 2)
            Keys.onLeftPressed: ruler.setLength(ruler.length + (isRight ? -2 : 2))
            Keys.onRightPressed: ruler.setLength(ruler.length + (isRight ? 2 : -2))

            FocusRing {
                visible: knob.activeFocus
                controlRadius: knob.width / 2
            }

            MouseArea {
                id: drag
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.SizeHorCursor
                property real startX: 0
                property real startLength: 0
                onPressed: (mouse) => {
                    ruler.forceActiveFocus()
                    startX = mapToItem(ruler, mouse.x, 0).x
                    startLength = ruler.length
                }
                onPositionChanged: (mouse) => {
                    const dx = mapToItem(ruler, mouse.x, 0).x - startX
                    ruler.setLength(startLength + (knob.isRight ? 2 * dx : -2 * dx))
                }
            }
        }
    }

    // Once an end was dragged, arrow keys move the ends a pixel at a time each,
    // for the last bit of precision.
    Keys.onLeftPressed: setLength(length - 2)
    Keys.onRightPressed: setLength(length + 2)
}
