import QtQuick
import Roamwise.Achievements

// The tab control under the title area and the selected tab below it. The
// model describes the tabs again every 30 s, so a new medal or a new day shows
// without anything else changing.
Item {
    id: tabsLayer

    required property AchievementsModel model
    property int tab: 0
    signal tabPicked(int index)

    SegmentTabs {
        id: tabs
        objectName: "segmentTabs"
        x: 29
        y: 53
        width: tabsLayer.width - 58
        titles: tabsLayer.model.tabTitles
        selection: tabsLayer.tab
        onSelectionChanged: tabsLayer.tabPicked(selection)
    }

    Loader {
        id: page
        x: 0
        y: tabs.y + tabs.height + 20
        width: tabsLayer.width
        height: tabsLayer.height - y
        sourceComponent: tabsLayer.tab === 0 ? todayTab : allTab
    }

    Component {
        id: todayTab
        TodayTab {
            model: tabsLayer.model
        }
    }
    Component {
        id: allTab
        AllTab {
            model: tabsLayer.model
        }
    }
}
