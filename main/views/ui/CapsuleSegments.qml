import QtQuick
import Roamwise.Ui

// A capsule of equal segments, one per title, with a glassy lens behind the
// selected one. A tap on another segment lifts the lens, carries it over and
// sets it down again, each step on a spring of its own. Where the desktop asks
// for less motion, the lens jumps to the tapped segment and does not lift.
//
// For the keyboard and assistive tools it is a list of page tabs: Tab reaches
// the selected one, Left and Right select the neighbour, and the focused tab
// wears the focus ring.
FocusScope {
    id: root

    /// Index of the selected segment. A tap sets it and selectionChanged tells
    /// the owner; when the owner sets it, the lens moves there without animation.
    property int selection: 0
    /// One segment per title, left to right.
    property var titles: []
    /// What assistive tools call each segment (the full words where titles are
    /// short); the titles where not given.
    property var accessibleNames: titles
    /// What assistive tools call the control as a whole.
    property string accessibleName
    /// Fill of the capsule track.
    property color background: Qt.rgba(1, 1, 1, 0.06)
    /// How far the lens is lifted: 0 at rest, 1 lifted (a spring, so briefly
    /// a little beyond either).
    readonly property real lift: liftSpring.value

    readonly property int count: titles ? titles.length : 0
    readonly property real inset: 3
    readonly property real spacing: 2
    readonly property real segmentWidth: count > 0
                                         ? (width - 2 * inset - (count - 1) * spacing) / count : 0
    readonly property real segmentHeight: height - 2 * inset

    implicitWidth: 2 * inset + count * 44 + Math.max(count - 1, 0) * spacing
    implicitHeight: 2 * inset + 28
    activeFocusOnTab: true

    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    /// Selects segment i as a tap does: lift, travel, and after a moment settle.
    /// Selecting the selected segment does nothing.
    function select(i) {
        if (i === selection || i < 0 || i >= count)
            return
        if (Motion.reduced) {
            selection = i
            return
        }
        liftSpring.response = 0.22
        liftSpring.dampingFraction = 0.7
        liftSpring.target = 1
        // The springs that follow the selection animate only for a tap.
        internal.tapping = true
        selection = i
        internal.tapping = false
        settleLater.createObject(root)
    }

    function byLift(resting, raised) {
        return resting + (raised - resting) * lift
    }

    QtObject {
        id: internal
        property bool tapping: false
    }

    // One spring carries the lens up and down; each step of a tap retunes it,
    // so a second tap's lift takes over the first's motion where it is.
    SpringValue {
        id: liftSpring
        target: 0
    }

    // Each tap sets its own lens down 0.28 s after it, even if another tap came
    // in between: rapid taps each run a lift and a settle.
    Component {
        id: settleLater
        Timer {
            interval: 280
            running: true
            onTriggered: {
                liftSpring.response = 0.35
                liftSpring.dampingFraction = 0.62
                liftSpring.target = 0
                destroy()
            }
        }
    }

    // The lens position in segments: 0 over the first, count - 1 over the last.
    SpringValue {
        id: travel
        target: root.selection
        animated: internal.tapping && !Motion.reduced
        response: 0.42
        dampingFraction: 0.72
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: root.background
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }

    Item {
        id: lens
        objectName: "lens"
        visible: root.count > 0 && root.selection >= 0 && root.selection < root.count
        x: root.inset + travel.value * (root.segmentWidth + root.spacing)
        y: root.inset
        width: root.segmentWidth
        height: root.segmentHeight

        // Lifting swells the lens about its centre, more in height than width,
        // so it rises out of the track.
        transform: Scale {
            origin.x: lens.width / 2
            origin.y: lens.height / 2
            xScale: root.byLift(1, 1.1)
            yScale: root.byLift(1, 1.28)
        }

        ShadowBox {
            anchors.fill: parent
            cornerRadius: height / 2
            color: "black"
            opacity: root.byLift(0.18, 0.35)
            // A standard deviation, half a CSS blur of the same look.
            blurRadius: root.byLift(2, 5)
            offsetY: root.byLift(1, 4)
        }

        Loader {
            anchors.fill: parent
            active: Glass.hasLiquidGlass
            sourceComponent: GlassBackground {
                cornerRadius: 14
                clear: true
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            antialiasing: true
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, root.byLift(0.2, 0.3)) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, root.byLift(0.1, 0.16)) }
            }
        }

        GradientStroke {
            anchors.fill: parent
            cornerRadius: height / 2
            lineWidth: 1
            colors: [Qt.rgba(1, 1, 1, 0.41), Qt.rgba(1, 1, 1, 0.04), Qt.rgba(1, 1, 1, 0.22)]
        }
    }

    Repeater {
        model: root.titles

        Item {
            id: segment
            objectName: "segment" + index

            required property int index
            required property string modelData

            x: root.inset + index * (root.segmentWidth + root.spacing)
            y: root.inset
            width: root.segmentWidth
            height: root.segmentHeight
            // Tab lands on the selected segment; the arrows move from there.
            focus: index === root.selection

            Accessible.role: Accessible.PageTab
            Accessible.name: root.accessibleNames && index < root.accessibleNames.length
                             ? root.accessibleNames[index] : modelData
            Accessible.selectable: true
            Accessible.selected: index === root.selection
            Accessible.focusable: true
            Accessible.onPressAction: root.select(index)

            Keys.onLeftPressed: root.select(index - 1)
            Keys.onRightPressed: root.select(index + 1)
            Keys.onReturnPressed: root.select(index)
            Keys.onEnterPressed: root.select(index)
            Keys.onSpacePressed: root.select(index)

            FocusRing {
                objectName: "focusRing"
                visible: segment.activeFocus
                controlRadius: segment.height / 2
            }

            // Taps count inside the segment's capsule, not its square corners.
            containmentMask: QtObject {
                function contains(point: point): bool {
                    const r = Math.min(segment.width, segment.height) / 2
                    const cx = Math.min(Math.max(point.x, r), segment.width - r)
                    const cy = Math.min(Math.max(point.y, r), segment.height - r)
                    return (point.x - cx) ** 2 + (point.y - cy) ** 2 <= r * r
                }
            }

            SpringValue {
                id: emphasis
                target: segment.index === root.selection ? 1 : 0
                animated: internal.tapping && !Motion.reduced
                response: 0.42
                dampingFraction: 0.72
            }

            Text {
                objectName: "label"
                anchors.centerIn: parent
                text: segment.modelData
                color: "white"
                opacity: 0.7 + 0.3 * emphasis.value
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }

            TapHandler {
                onTapped: root.select(segment.index)
            }
        }
    }
}
