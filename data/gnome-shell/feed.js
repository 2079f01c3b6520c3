// The part of the extension both forms share: GNOME Shell's cursor positions,
// sent in batches to Roamwise alone, over the session bus.
//
// Positions are gathered only while Roamwise runs, and sent to its unique name,
// never to the well-known one: a name any program may take over once Roamwise
// has quit. The first movement after a rest goes at once (a click that closes a
// panel needs the pointer's way there in time), then whatever gathered every
// interval Roamwise answers; a tick that finds nothing stops the timer, so the
// pointer at rest costs the shell nothing. Nothing but the cursor's position is
// read.
const ROAMWISE_NAME = 'app.roamwise.Roamwise';
const FEED_PATH = '/app/roamwise/PointerFeed';
const FEED_INTERFACE = 'app.roamwise.PointerFeed';
// What Roamwise asks for when it has not answered yet, in milliseconds.
const IDLE_INTERVAL = 200;

class PointerFeed {
    enable() {
        this._pending = [];
        this._interval = IDLE_INTERVAL;
        this._timer = 0;
        this._owner = null;
        this._moved = 0;
        this._tracker = cursorTracker();
        this._watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, ROAMWISE_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (bus, name, owner) => this._follow(owner),
            () => this._follow(null));
    }

    disable() {
        Gio.bus_unwatch_name(this._watch);
        this._watch = 0;
        this._follow(null);
        this._tracker = null;
    }

    _follow(owner) {
        if (this._moved) {
            this._tracker.disconnect(this._moved);
            this._moved = 0;
        }
        this._stopTimer();
        this._pending = [];
        this._interval = IDLE_INTERVAL;
        this._x = this._y = null;
        this._owner = owner;
        if (!owner)
            return;
        this._moved = this._tracker.connect('position-invalidated', () => this._gather());
        // Where the cursor is now: the start that the next movement is measured from.
        this._gather();
    }

    _gather() {
        const [x, y] = global.get_pointer();
        // The tracker tells of the same position several times a frame.
        if (x === this._x && y === this._y)
            return;
        this._x = x;
        this._y = y;
        // Milliseconds of the monotonic clock: Roamwise keeps their spacing, and a
        // wall clock set back would run the stamps backwards.
        this._pending.push(`${x},${y},${Math.floor(GLib.get_monotonic_time() / 1000)}`);
        if (!this._timer) {
            this._send();
            this._startTimer();
        }
    }

    _startTimer() {
        this._timer = GLib.timeout_add(GLib.PRIORITY_DEFAULT, this._interval, () => {
            if (this._pending.length === 0) {
                this._timer = 0;
                return GLib.SOURCE_REMOVE;
            }
            this._send();
            return GLib.SOURCE_CONTINUE;
        });
    }

    _stopTimer() {
        if (this._timer)
            GLib.source_remove(this._timer);
        this._timer = 0;
    }

    _send() {
        if (this._pending.length === 0 || !this._owner)
            return;
        const batch = this._pending.join(';');
        this._pending = [];
        const owner = this._owner;
        Gio.DBus.session.call(owner, FEED_PATH, FEED_INTERFACE, 'Motions',
            new GLib.Variant('(s)', [batch]), new GLib.VariantType('(i)'),
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, (bus, result) => {
                let ms = 0;
                try {
                    [ms] = bus.call_finish(result).deepUnpack();
                } catch (e) {
                    // Refused, or Roamwise is going: the name's owner changing says which.
                    return;
                }
                if (owner !== this._owner || !(ms > 0) || ms === this._interval)
                    return;
                this._interval = ms;
                if (this._timer) {
                    this._stopTimer();
                    this._startTimer();
                }
            });
    }
}
