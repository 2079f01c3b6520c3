import QtQuick

// The ring round the control that has the keyboard focus: the program's orange,
// two points wide, just outside the control's edge, so it never covers what the
// control shows. Only keyboard focus draws it; nothing takes the focus on a click.
Rectangle {
    /// The radius of the control it surrounds.
    property real controlRadius: 0
    /// Gap between the control's edge and the ring.
    readonly property real gap: 2

    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: controlRadius > 0 ? controlRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: Qt.rgba(0.93, 0.39, 0.20, 1)
    antialiasing: true
}
