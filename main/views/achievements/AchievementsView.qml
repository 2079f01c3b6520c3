import QtQuick
import QtQuick.Window
import Roamwise.Achievements
import Roamwise.Ui

// One content of the achievements window: the stage, the tabs over it and the
// confetti over everything. Made anew by the window host when unseen medals
// arrive; when first shown it celebrates them.
//
// "First shown" is the first frame on screen, not the moment the content is
// made: building the first frame (every medal painted) takes a moment, and the
// reveals would otherwise run unseen. The tabs are painted in that first frame
// but shown from the next, when the medals to celebrate are already hidden.
Item {
    id: view

    property alias achievements: achModel.achievements
    property alias store: achModel.store
    property alias defaults: achModel.defaults
    /// The tab it opens on; later taps are not remembered by a new content.
    property int startTab: 0
    /// The window is on screen (the fireflies rest otherwise).
    property bool shown: true
    property int tab: startTab
    /// The first frame is on screen and the unseen medals are being celebrated.
    property bool begun: false
    readonly property AchievementsModel model: achModel
    /// The interface language is Russian.
    readonly property bool ru: achModel.ru

    AchievementsModel {
        id: achModel
    }

    AchievementsBackground {
        anchors.fill: parent
        running: view.shown
    }

    TabsLayer {
        anchors.fill: parent
        opacity: view.begun ? 1 : 0
        model: achModel
        tab: view.tab
        onTabPicked: index => view.tab = index
    }

    // Over everything, taking no input: clicks reach the medals beneath. Less
    // motion wanted, none is thrown, and what is in the air goes.
    ConfettiView {
        objectName: "confetti"
        anchors.fill: parent
        visible: !Motion.reduced
        duration: achModel.celebration.confettiDuration
        trigger: achModel.celebration.confetti
    }

    Connections {
        target: view.Window.window
        enabled: !view.begun
        function onFrameSwapped() {
            achModel.begin()
            view.begun = true
        }
    }
}
