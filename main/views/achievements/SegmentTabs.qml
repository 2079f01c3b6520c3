import QtQuick
import Roamwise.Ui

// The Today / All switch: the shared capsule control on a near-black track.
CapsuleSegments {
    background: Qt.rgba(28 / 255, 28 / 255, 31 / 255, 1)
}
