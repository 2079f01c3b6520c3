import QtQuick
import Roamwise.Achievements

// The medals credited to the working day under a dated header, or, before the
// first of them, an encouraging empty state with today's distance as a medal.
MaybeScroll {
    id: tab

    required property AchievementsModel model
    readonly property bool empty: model.todayItems.length === 0

    contentHeight: empty ? emptyState.height : filled.height

    // The live medal follows the distance only while the empty state shows.
    Binding {
        target: tab.model
        property: "liveActive"
        value: tab.empty
    }
    Component.onDestruction: model.liveActive = false

    Column {
        id: filled
        objectName: "todayMedals"
        visible: !tab.empty
        x: 29
        width: tab.width - 58
        spacing: 28
        bottomPadding: 28

        Column {
            spacing: 2
            Text {
                text: tab.model.todayCaption
                color: Qt.rgba(142 / 255, 142 / 255, 147 / 255, 1)
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "countText"
                text: tab.model.countText
                color: "white"
                font.pixelSize: 28
                font.weight: Font.Bold
            }
        }

        MedalRows {
            width: parent.width
            items: tab.model.todayItems
            leading: false
            celebration: tab.model.celebration
            ru: tab.model.ru
        }
    }

    EmptyToday {
        id: emptyState
        visible: tab.empty
        width: tab.width
        caption: tab.model.todayCaption
        title: tab.model.emptyTodayTitle
        medal: tab.model.liveMedal
    }
}
