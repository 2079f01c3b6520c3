import QtQuick
import Roamwise.Windows

// The achievements window: the medals of today and of all time over a lit stage.
SecondaryWindow {
    id: win

    /// The program whose medals are shown.
    required property QtObject app
    /// The tab a new content opens on: 0 Today, 1 All.
    property int startTab: 0

    // The stage and five cards a row need the whole design size.
    minimumWidth: 720
    minimumHeight: 509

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
                app: win.app
                startTab: win.startTab
                shown: win.visible && win.visibility !== Window.Minimized
            }
        }
    }
}
