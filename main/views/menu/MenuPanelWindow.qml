import QtQuick
import Roamwise.Menu

// The status menu's window: the card of rows with its clear shadow margin. A row
// chosen, a press on the margin, Escape or another window taking the focus all go
// to the menu, which closes the window; Ctrl+Q (quitRequested) goes to the
// program. Presses elsewhere on the desktop reach the menu from the program.
MenuWindow {
    id: win

    /// The menu: its rows, its margin, and where choices go.
    required property QtObject menu

    title: "Roamwise menu"
    width: view.implicitWidth
    height: view.implicitHeight
    // One least and greatest size: tiling compositors (sway and its kin) float
    // such a window instead of tiling it across half the screen.
    minimumWidth: view.implicitWidth
    maximumWidth: view.implicitWidth
    minimumHeight: view.implicitHeight
    maximumHeight: view.implicitHeight
    cardRect: view.cardRect

    RWMenuView {
        id: view
        rows: win.menu.rows
        pad: win.menu.pad
        onChosen: index => win.menu.choose(index)
    }

    onDismissed: win.menu.close()

    // Where the card is on screen, so that the menu can tell a press elsewhere on
    // the desktop from a press on it.
    Binding {
        target: win.menu
        property: "cardArea"
        when: win.visible
        value: Qt.rect(win.x + view.cardRect.x, win.y + view.cardRect.y, view.cardRect.width,
                       view.cardRect.height)
        restoreMode: Binding.RestoreNone
    }
}
