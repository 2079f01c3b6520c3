import QtQuick
import Roamwise.Frame

// The chart window: the history by day, week, month, half-year and year.
SecondaryWindow {
    id: win

    /// The history shown and the settings its language is read from.
    required property var store
    required property var defaults
    /// The other computers in the sync folder, or null.
    property var sync: null

    title: "Roamwise"
    ru: chartView.ru

    ChartView {
        id: chartView
        anchors.fill: parent
        store: win.store
        defaults: win.defaults
        sync: win.sync
        active: win.visible
        topInset: win.titleAreaHeight
    }
}
