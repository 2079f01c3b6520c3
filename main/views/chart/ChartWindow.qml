import QtQuick
import Roamwise.Frame

// The chart window: the history by day, week, month, half-year and year.
SecondaryWindow {
    id: win

    /// The history shown and the settings its language is read from.
    required property var store
    required property var defaults

    title: "Roamwise"
    ru: chartView.ru

    ChartView {
        id: chartView
        anchors.fill: parent
        store: win.store
        defaults: win.defaults
        active: win.visible
        topInset: win.titleAreaHeight
    }
}
