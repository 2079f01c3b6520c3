import QtQuick
import Roamwise.Achievements

// Every medal earned so far, from the leading edge; before the first, a line
// saying how near it is.
MaybeScroll {
    id: tab

    required property AchievementsModel model

    contentHeight: content.height

    Column {
        id: content
        objectName: "allMedals"
        x: 29
        width: tab.width - 58
        topPadding: 32
        bottomPadding: 28

        MedalRows {
            visible: tab.model.allItems.length > 0
            width: parent.width
            items: tab.model.allItems
            leading: true
            celebration: tab.model.celebration
            ru: tab.model.ru
        }

        Text {
            visible: tab.model.allItems.length === 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: tab.model.emptyAllText
            color: Qt.rgba(152 / 255, 152 / 255, 157 / 255, 1)
            font.pixelSize: 15
        }
    }
}
