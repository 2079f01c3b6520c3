import QtQuick
import Roamwise.Medals

// A ring of sparks flying out of the medal's centre and fading on the way. Each
// spark starts as a bright dot in the middle and, after its own short delay,
// shoots out along its direction with a fast start and a long soft ending. Laid
// centred on the medal; it takes no pointer input.
Item {
    id: root

    /// The sparks, as MedalCatalog.sparks() gives them.
    property var parts: MedalCatalog.sparks()
    /// The sparks have been launched.
    property bool go: false

    enabled: false

    Repeater {
        model: root.parts

        delegate: Item {
            id: spark

            required property var modelData
            /// How far along its flight the spark is, 0 to 1.
            property real t: 0

            x: root.width / 2 + modelData.dx * t
            y: root.height / 2 + modelData.dy * t
            opacity: 1 - t

            SparkDot {
                x: -0.5
                y: -0.5
                width: 1
                height: 1
                diameter: spark.modelData.size
                innerGlow: spark.modelData.inner
                outerGlow: spark.modelData.outer
            }

            SequentialAnimation on t {
                running: root.go

                PauseAnimation {
                    duration: spark.modelData.delay * 1000
                }
                NumberAnimation {
                    to: 1
                    duration: spark.modelData.dur * 1000
                    easing.type: Easing.Bezier
                    easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1]
                }
            }
        }
    }

    Component.onCompleted: go = true
}
