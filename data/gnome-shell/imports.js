// Roamwise's extension for GNOME Shell 43 and 44, which load extensions as
// scripts with imports.
const {Gio, GLib, Meta} = imports.gi;

// GNOME 44 has the tracker on the backend; 43 keeps it per display.
function cursorTracker() {
    if (global.backend && global.backend.get_cursor_tracker)
        return global.backend.get_cursor_tracker();
    return Meta.CursorTracker.get_for_display(global.display);
}

@FEED@

/* exported init */
function init() {
    return new PointerFeed();
}
