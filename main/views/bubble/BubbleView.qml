import QtQuick
import Roamwise.Ui

// A remark beside the pointer: one line of text in a small glass capsule with a
// soft shadow, popping in from the corner nearest the pointer and shrinking back
// into it. The window around it leaves room for the shadow on every side.
Item {
    id: root

    /// The bubble's state: text and phase (0 hidden, 1 popping in, 2 shown, 3 leaving).
    property QtObject model
    /// A system glass material shows behind the text; otherwise the fallback is drawn.
    property bool isLiquid: Glass.hasLiquidGlass

    readonly property real bubbleRadius: 20
    readonly property int phase: model ? model.phase : 0

    implicitWidth: capsule.width + 34 + 34
    implicitHeight: capsule.height + 30 + 48

    // Scale and opacity per phase, reached by an ease-out pop, a spring and an
    // ease-in leave. The spring picks up wherever the pop left off. Where the
    // desktop asks for less motion the bubble keeps its full size and only fades
    // in and out.
    property real popScale: 0.04
    property real popOpacity: 0
    readonly property real shownScale: phase === 2 ? spring.value : popScale

    SpringValue {
        id: spring
        response: 0.38
        dampingFraction: 0.66
        epsilon: 0.001
    }
    NumberAnimation {
        id: tween
        target: root
        property: "popScale"
        easing.type: Easing.BezierSpline
    }
    NumberAnimation {
        id: fade
        target: root
        property: "popOpacity"
        easing.type: Easing.BezierSpline
    }

    function go(scaleTo, opacityTo, seconds, curve) {
        tween.stop()
        fade.stop()
        if (Motion.reduced) {
            popScale = 1
            scaleTo = 1
        }
        tween.to = scaleTo
        tween.duration = seconds * 1000
        tween.easing.bezierCurve = curve
        fade.to = opacityTo
        fade.duration = seconds * 1000
        fade.easing.bezierCurve = curve
        tween.start()
        fade.start()
    }

    onPhaseChanged: {
        const easeOut = [0, 0, 0.58, 1, 1, 1]
        const easeIn = [0.42, 0, 1, 1, 1, 1]
        if (phase === 1) {
            go(0.12, 1, 0.15, easeOut)
        } else if (phase === 2) {
            tween.stop()
            fade.stop()
            popOpacity = 1
            spring.animated = false
            spring.target = popScale
            spring.animated = !Motion.reduced
            spring.target = 1
        } else if (phase === 3) {
            popScale = shownScale
            go(0.05, 0, 0.25, easeIn)
        }
    }

    Item {
        id: capsule
        objectName: "capsule"
        x: 34
        y: 30
        width: label.implicitWidth + 18 * 2
        height: label.implicitHeight + 12 * 2
        transformOrigin: Item.TopLeft
        scale: root.shownScale
        opacity: root.popOpacity

        ShadowBox {
            objectName: "shadow"
            anchors.fill: parent
            cornerRadius: height / 2
            knockout: true
            color: root.isLiquid ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(0, 0, 0, 0.16)
            // A standard deviation, half a CSS blur of the same look.
            blurRadius: root.isLiquid ? 6 : 8
            offsetY: root.isLiquid ? 6 : 8
        }
        GlassBackground {
            anchors.fill: parent
            cornerRadius: height / 2
            fallback: Glass.Hud
        }
        Rectangle {
            visible: !root.isLiquid
            anchors.fill: parent
            radius: height / 2
            antialiasing: true
            color: Qt.rgba(0.55, 0.62, 0.75, 0.1)
        }
        GradientStroke {
            visible: !root.isLiquid
            anchors.fill: parent
            cornerRadius: height / 2
            lineWidth: 1
            start: Qt.point(0, 0)
            end: Qt.point(1, 1)
            colors: [Qt.rgba(1, 1, 1, 0.41), Qt.rgba(1, 1, 1, 0.03), Qt.rgba(1, 1, 1, 0.2255)]
        }
        Text {
            id: label
            objectName: "label"
            anchors.centerIn: parent
            text: root.model ? root.model.text : ""
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "white"
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
    }
}
