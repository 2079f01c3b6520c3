import QtQuick
import Roamwise.Menu

// The status menu's window: the card of rows with its clear shadow margin. A row
// chosen, a press outside, Escape or another window taking the focus all go to
// the menu, which closes the window; Ctrl+Q (quitRequested) goes to the program.
MenuWindow {
    id: win

    /// The menu: its rows, its margin, and where choices go.
    required property QtObject menu

    title: "Roamwise menu"
    width: view.implicitWidth
    height: view.implicitHeight
    cardRect: view.cardRect

    RWMenuView {
        id: view
        rows: win.menu.rows
        pad: win.menu.pad
        onChosen: index => win.menu.choose(index)
    }

    onDismissed: win.menu.close()
}
