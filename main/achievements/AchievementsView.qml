import QtQuick
import Roamwise.Achievements

// One content of the achievements window: the stage, the tabs over it and the
// confetti over everything. Made anew by the window host when unseen medals
// arrive; when first shown it celebrates them.
Item {
    id: view

    property alias app: achModel.app
    /// The tab it opens on; later taps are not remembered by a new content.
    property int startTab: 0
    /// The window is on screen (the fireflies rest otherwise).
    property bool shown: true
    property int tab: startTab
    readonly property AchievementsModel model: achModel

    AchievementsModel {
        id: achModel
    }

    AchievementsBackground {
        anchors.fill: parent
        running: view.shown
    }

    TabsLayer {
        anchors.fill: parent
        model: achModel
        tab: view.tab
        onTabPicked: index => view.tab = index
    }

    // Over everything, taking no input: clicks reach the medals beneath.
    ConfettiView {
        objectName: "confetti"
        anchors.fill: parent
        duration: achModel.celebration.confettiDuration
        trigger: achModel.celebration.confetti
    }

    Component.onCompleted: achModel.begin()
}
