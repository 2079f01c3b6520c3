// Roamwise's extension for GNOME Shell 45 and later, which load extensions as
// ES modules.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

function cursorTracker() {
    return global.backend.get_cursor_tracker();
}

@FEED@

export default class RoamwiseExtension extends Extension {
    enable() {
        this._feed = new PointerFeed();
        this._feed.enable();
    }

    disable() {
        this._feed.disable();
        this._feed = null;
    }
}
