import QtQuick
import Roamwise.Ui

// The backdrop of a panel. Where a system glass material exists it would be
// shown here; Linux has none (Glass.hasLiquidGlass is false), so the fallback
// is drawn: a dark translucent rounded surface with a faint light rim, which
// reads as a raised panel both over a black window and over a busy desktop.
Item {
    id: root

    /// Radius of the corners.
    property real cornerRadius: 12
    /// Asks for the see-through variant: the material thins so more shows through.
    property bool clear: false
    /// The material to stand in for: Glass.Menu or Glass.Hud.
    property int fallback: Glass.Menu

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: Math.min(root.cornerRadius, width / 2, height / 2)
        antialiasing: true
        // The heads-up panel floats over anything, so it is a shade darker and
        // denser than the menu to keep its text legible.
        color: root.fallback === Glass.Hud
               ? Qt.rgba(0.08, 0.08, 0.09, root.clear ? 0.55 : 0.9)
               : Qt.rgba(0.11, 0.11, 0.12, root.clear ? 0.5 : 0.86)
    }

    // The rim lies over the fill, lightening it, as light catches a pane's edge;
    // a border of the fill itself would replace the fill and read darker.
    Rectangle {
        anchors.fill: parent
        radius: Math.min(root.cornerRadius, width / 2, height / 2)
        antialiasing: true
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
