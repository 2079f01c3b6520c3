import QtQuick
import Roamwise.Windows

// The chart window: the history by day, week, month, half-year and year.
SecondaryWindow {
    id: win

    /// The program whose history is shown.
    required property QtObject app

    title: "Roamwise"

    ChartView {
        anchors.fill: parent
        app: win.app
        active: win.visible
        topInset: win.titleAreaHeight
    }
}
