import QtQuick
import Roamwise.Medals

// Before today's first medal: today's distance as a medal of its own (it
// follows the distance four times a second) and a word of encouragement.
Column {
    id: empty

    property string caption
    property string title
    /// {kind, value, unit, fontSize} of today's distance.
    property var medal: ({})

    topPadding: 70
    spacing: 24

    MedalArt {
        objectName: "liveMedal"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 96
        height: 96
        def: empty.medal
        size: 96
        unitSize: 9
        labelSpacing: -1
        start: Qt.point(0.2, 0.1)
        end: Qt.point(0.8, 0.9)
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: empty.caption
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            color: "white"
            font.pixelSize: 28
            font.weight: Font.Bold
        }
    }
}
