import QtQuick
import QtTest
import Roamwise.Ui

Item {
    width: 400
    height: 120

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    CapsuleSegments {
        id: capsule
        x: 20
        y: 40
        width: 300
        titles: ["D", "W", "M", "6M", "Y"]
        background: "#1c1c1e"
    }

    // Something else to hold the focus, after the capsule in the Tab order.
    Rectangle {
        id: other
        objectName: "other"
        y: 90
        width: 20
        height: 20
        activeFocusOnTab: true
    }

    SignalSpy {
        id: selectionSpy
        target: capsule
        signalName: "selectionChanged"
    }

    TestCase {
        name: "CapsuleSegments"
        when: windowShown

        function segment(i) {
            return findChild(capsule, "segment" + i)
        }
        function centreOf(item) {
            return item.x + item.width / 2
        }
        function lens() {
            return findChild(capsule, "lens")
        }
        function labelOpacity(i) {
            return findChild(segment(i), "label").opacity
        }
        function tap(i) {
            mouseClick(segment(i), segment(i).width / 2, segment(i).height / 2)
        }
        function waitForRest() {
            tryCompare(capsule, "lift", 0, 5000)
            tryVerify(() => Math.abs(centreOf(lens()) - centreOf(segment(capsule.selection))) < 1e-6,
                      5000, "lens over the selected segment")
        }

        // Every test starts on "W", with the lens resting there, full motion and
        // no focus.
        function init() {
            desktopMotion.setReduced(false)
            other.forceActiveFocus()
            capsule.selection = 1
            waitForRest()
            selectionSpy.clear()
        }

        function test_lensStartsOverTheSelection() {
            compare(Math.abs(centreOf(lens()) - centreOf(segment(1))) < 1e-6, true)
            compare(lens().width, segment(1).width)
            fuzzyCompare(labelOpacity(1), 1.0, 1e-9)
            fuzzyCompare(labelOpacity(0), 0.7, 1e-9)
        }

        function test_tappingTheSelectedSegmentDoesNothing() {
            tap(1)
            // Give a wrong lift every chance to show.
            let highest = 0
            for (let i = 0; i < 20; ++i) {
                wait(16)
                highest = Math.max(highest, capsule.lift)
            }
            // Nothing to see: a frame that falls between the synthetic press and
            // its release (a loaded machine) may move the lift by a hair.
            verify(highest < 0.001, "lift " + highest)
            compare(capsule.selection, 1)
            compare(selectionSpy.count, 0)
            compare(Math.abs(centreOf(lens()) - centreOf(segment(1))) < 1e-6, true)
        }

        function test_tapLiftsTravelsAndSettles() {
            const from = centreOf(segment(1))
            const to = centreOf(segment(3))
            tap(3)
            compare(capsule.selection, 3)
            compare(selectionSpy.count, 1)

            tryVerify(() => capsule.lift > 0.5, 2000, "lens lifted")
            // It travels: caught between the segments rather than popping over.
            tryVerify(() => centreOf(lens()) > from + 1 && centreOf(lens()) < to - 1, 2000,
                      "lens on its way")
            tryCompare(capsule, "lift", 0, 5000)
            tryVerify(() => Math.abs(centreOf(lens()) - to) < 1e-6, 5000, "lens at the new segment")
            tryVerify(() => Math.abs(labelOpacity(3) - 1.0) < 1e-9, 5000)
            for (const i of [0, 1, 2, 4])
                tryVerify(() => Math.abs(labelOpacity(i) - 0.7) < 1e-9, 5000, "label " + i)
            compare(selectionSpy.count, 1)
        }

        function test_twoQuickTapsEachRunTheirCourse() {
            tap(2)
            tryVerify(() => capsule.lift > 0.5, 2000)
            tap(4)
            compare(capsule.selection, 4)
            compare(selectionSpy.count, 2)
            tryCompare(capsule, "lift", 0, 5000)
            tryVerify(() => Math.abs(centreOf(lens()) - centreOf(segment(4))) < 1e-6, 5000)
            fuzzyCompare(labelOpacity(4), 1.0, 1e-9)
            fuzzyCompare(labelOpacity(2), 0.7, 1e-9)
        }

        // The owner setting the selection is not a tap: the lens is there at once.
        function test_ownerMovesTheLensWithoutAnimation() {
            capsule.selection = 0
            compare(Math.abs(centreOf(lens()) - centreOf(segment(0))) < 1e-6, true)
            fuzzyCompare(labelOpacity(0), 1.0, 1e-9)
            fuzzyCompare(labelOpacity(1), 0.7, 1e-9)
            compare(capsule.lift, 0)
        }

        // Tab lands on the selected segment, which wears the ring; Left and Right
        // select the neighbours (lifting and travelling as a tap does) and take
        // the focus and the ring along; the ends hold.
        function test_keyboard() {
            const ring = () => [0, 1, 2, 3, 4].filter(i => findChild(segment(i), "focusRing").visible)
            compare(ring(), [])
            keyClick(Qt.Key_Tab)
            verify(segment(1).activeFocus)
            compare(ring(), [1])
            keyClick(Qt.Key_Right)
            compare(capsule.selection, 2)
            compare(selectionSpy.count, 1)
            verify(segment(2).activeFocus)
            compare(ring(), [2])
            tryVerify(() => capsule.lift > 0.5, 2000, "lens lifted")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(capsule.selection, 0)
            compare(selectionSpy.count, 3)
            verify(segment(0).activeFocus)
            keyClick(Qt.Key_Space)
            compare(selectionSpy.count, 3)
            keyClick(Qt.Key_Tab)
            verify(other.activeFocus)
            compare(ring(), [])
        }

        // Less motion wanted: a tap or a key moves the lens there at once and
        // never lifts it; the labels' emphasis jumps too.
        function test_reducedMotionDoesNotSlide() {
            desktopMotion.setReduced(true)
            tap(3)
            compare(capsule.selection, 3)
            compare(Math.abs(centreOf(lens()) - centreOf(segment(3))) < 1e-6, true)
            fuzzyCompare(labelOpacity(3), 1.0, 1e-9)
            fuzzyCompare(labelOpacity(1), 0.7, 1e-9)
            capsule.forceActiveFocus()
            keyClick(Qt.Key_Left)
            compare(capsule.selection, 2)
            compare(Math.abs(centreOf(lens()) - centreOf(segment(2))) < 1e-6, true)
            let highest = 0
            for (let i = 0; i < 20; ++i) {
                wait(16)
                highest = Math.max(highest, capsule.lift)
            }
            compare(highest, 0)
        }

        // A segment answers inside its capsule only: its square corner does not.
        function test_cornerOutsideTheCapsuleIsNotATap() {
            mouseClick(segment(3), 1, 1)
            wait(50)
            compare(capsule.selection, 1)
            compare(selectionSpy.count, 0)
            mouseClick(segment(3), segment(3).width - 4, segment(3).height / 2)
            compare(capsule.selection, 3)
        }
    }
}
