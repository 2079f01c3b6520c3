import QtQuick
import Roamwise.Frame

// The achievements window: the medals of today and of all time over a lit stage.
SecondaryWindow {
    id: win

    /// The medals shown, the history they were earned in, and the settings
    /// the texts' language is read from.
    required property var achievements
    required property var store
    required property var defaults
    /// The tab a new content opens on: 0 Today, 1 All.
    property int startTab: 0

    // The stage is drawn for 720 x 509 and stretches to any size; the medal rows
    // take fewer cards when narrower, down to the shared frame's least width.
    minimumHeight: 509
    ru: current.item ? current.item.ru : false

    /// Replaces the content with a new one that opens on tab: a new celebration
    /// for medals that arrived while the window was open.
    function rebuild(tab) {
        startTab = tab
        current.active = false
        current.active = true
    }

    Loader {
        id: current
        anchors.fill: parent
        sourceComponent: Component {
            AchievementsView {
                achievements: win.achievements
                store: win.store
                defaults: win.defaults
                startTab: win.startTab
                shown: win.visible && win.visibility !== Window.Minimized
            }
        }
    }
}
