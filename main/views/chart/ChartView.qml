import QtQuick
import Roamwise.Chart

// The chart window's content: its model follows the live distance every five
// seconds while shown; a new view starts at the week.
Item {
    id: view

    property alias store: chartModel.store
    property alias defaults: chartModel.defaults
    property alias sync: chartModel.sync
    property alias active: chartModel.active
    /// The interface language is Russian.
    readonly property alias ru: chartModel.ru
    /// The title area above, which the content reaches under.
    property real topInset: 53

    ChartModel {
        id: chartModel
    }

    ChartContent {
        anchors.fill: parent
        anchors.leftMargin: 29
        anchors.rightMargin: 29
        anchors.topMargin: view.topInset
        anchors.bottomMargin: 29
        model: chartModel
    }
}
