# shellcheck shell=bash disable=SC2034
# Shared by gnome.sh and plasma.sh (sourced, inside the root): one session's folders,
# its virtual X display, session bus, detached processes and Roamwise.
#
# A session NAME keeps its HOME, XDG_RUNTIME_DIR and pid files in /tmp/desktops/NAME
# (inside the root), and its logs in build/desktops-shots/NAME (seen from outside too).
# $S/env holds the variables a command needs to reach it (see in-session.sh).

src=/work/main
roamwise="$src/build/debug/main/roamwise"

session_begin() {
    name=$1
    S=/tmp/desktops/$name
    OUT=$src/build/desktops-shots/$name
    if [[ -e "$S/pids" ]]; then
        echo "$name is running already: $(dirname "$0")/stop.sh $name first" >&2
        exit 1
    fi
    rm -rf "$S"
    mkdir -p "$S/home" "$S/runtime" "$OUT"
    chmod 700 "$S/runtime"
    export HOME=$S/home XDG_RUNTIME_DIR=$S/runtime
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
    : >"$S/env"
    keep HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DATA_DIRS \
        XDG_CONFIG_DIRS
}

# Records variables (already exported) in $S/env.
keep() {
    local v
    for v in "$@"; do
        printf 'export %s=%q\n' "$v" "${!v}" >>"$S/env"
    done
}

# bg LOG CMD...: starts CMD in a session of its own, detached, stdout and stderr in
# $OUT/LOG.log; its pid goes to $S/pids (stop.sh ends them, last first).
bg() {
    local log=$1
    shift
    setsid "$@" </dev/null >"$OUT/$log.log" 2>&1 &
    echo "$! $log" >>"$S/pids"
    last_pid=$!
}

# wait_for WHAT SECONDS TEST...: polls TEST every half second.
wait_for() {
    local what=$1 tries=$(($2 * 2))
    shift 2
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        if ((tries <= 0)); then
            echo "$name: $what did not come up (logs in $OUT)" >&2
            return 1
        fi
        sleep 0.5
    done
}

# A virtual X screen :N with GLX (the shells' compositors need it).
start_xvfb() {
    bg xvfb Xvfb ":$1" -screen 0 1600x900x24 +extension GLX -nolisten tcp
    export DISPLAY=":$1"
    wait_for "Xvfb :$1" 20 xdpyinfo
}

# The session bus, at $XDG_RUNTIME_DIR/bus; it starts the desktops' services on demand.
start_session_bus() {
    bg session-bus dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    keep DBUS_SESSION_BUS_ADDRESS
    wait_for "session bus" 10 dbus-send --session --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.Peer.Ping
}

# A private system bus that lets anyone own and call anything: the root runs no system
# services, but GNOME Shell insists on reaching one (logind, accounts).
start_system_bus() {
    cat >"$S/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$S/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
    bg system-bus dbus-daemon --config-file="$S/system.conf" --nofork
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$S/system_bus"
    keep DBUS_SYSTEM_BUS_ADDRESS
    wait_for "system bus" 10 test -S "$S/system_bus"
}

# Roamwise with today at 1234 m, already added to the login programs (so it does not
# write an autostart entry), in English. Its environment is the session's as set so far,
# plus what is given (e.g. WAYLAND_DISPLAY=... and an empty DISPLAY).
start_roamwise() {
    mkdir -p "$HOME/.config/Roamwise"
    [[ -e "$HOME/.config/Roamwise/defaults.json" ]] ||
        printf '{"lang":"en","loginItemAutoSet":true,"metersByDay":{"%s":1234}}\n' \
            "$(date +%F)" >"$HOME/.config/Roamwise/defaults.json"
    # The build tree may be relinked while the lead works: wait for a complete binary.
    wait_for "a complete Roamwise build" 300 sh -c "'$roamwise' --help"
    bg roamwise env ASAN_OPTIONS=detect_leaks=0 "$@" "$roamwise"
    wait_for "Roamwise on the bus" 60 dbus-send --session --print-reply \
        --dest=app.roamwise.Roamwise /app/roamwise/Roamwise org.freedesktop.DBus.Peer.Ping
}
