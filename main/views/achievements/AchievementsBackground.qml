import QtQuick
import Roamwise.Achievements
import Roamwise.Ui

// The stage: black, soft light beams from the top centre darkening towards the
// bottom (or the "AchBackground" picture), and the fireflies drifting under the
// light. Designed on 720 x 509 and stretched to whatever size it is given.
Item {
    id: stage

    /// Fireflies animate while true, and the desktop does not ask for less motion.
    property bool running: true

    BackdropPicture {
        anchors.fill: parent
    }

    Fireflies {
        objectName: "fireflies"
        anchors.fill: parent
        running: stage.running && !Motion.reduced
    }
}
