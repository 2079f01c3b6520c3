#!/usr/bin/env bash
# Starts KDE Plasma 5.27 (KWin and plasmashell), and Roamwise in it, on a virtual X
# display, and returns; the session runs on until stop.sh.
#
# usage: tests/desktops/plasma.sh x11|wayland [DISPLAY_NUMBER]
#   x11      kwin_x11 and plasmashell on Xvfb :N (default :13); session name plasma-x11
#   wayland  kwin_wayland nested on Xvfb :N (default :14), its output a window there
#            (socket wayland-kde), plasmashell and Roamwise its Wayland clients (no
#            DISPLAY for Roamwise); session name plasma-wayland
#
# Screenshots: tests/desktops/in-session.sh NAME import -window root FILE.png
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -e /run/.ready ]]; then
    exec "$here/root.sh" "$here/plasma.sh" "$@"
fi
# shellcheck source=tests/desktops/common.sh
. "$here/common.sh"

kind=${1:?usage: plasma.sh x11|wayland [DISPLAY_NUMBER]}
case $kind in
    x11) display=${2:-13} ;;
    wayland) display=${2:-14} ;;
    *) echo "usage: plasma.sh x11|wayland [DISPLAY_NUMBER]" >&2; exit 2 ;;
esac

session_begin "plasma-$kind"
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 NO_AT_BRIDGE=1
keep XDG_CURRENT_DESKTOP KDE_FULL_SESSION KDE_SESSION_VERSION

# No screen locking (it would lock after about five idle minutes).
mkdir -p "$XDG_CONFIG_HOME"
printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$XDG_CONFIG_HOME/kscreenlockerrc"

start_session_bus
start_xvfb "$display"
keep DISPLAY

if [[ $kind == x11 ]]; then
    export XDG_SESSION_TYPE=x11
    # Services the bus starts (kglobalaccel, kded) need the display, or they abort.
    dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        KDE_FULL_SESSION KDE_SESSION_VERSION XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME
    bg kwin kwin_x11 --replace
    wait_for "kwin_x11" 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
    bg plasmashell plasmashell --no-respawn
else
    export XDG_SESSION_TYPE=wayland
    # /usr/local/bin/kwin_wayland, a plain copy (make-root.sh): the packaged one carries
    # a file capability this sandbox refuses to exec.
    bg kwin /usr/local/bin/kwin_wayland --no-lockscreen --x11-display ":$display" \
        --width 1600 --height 900 --socket wayland-kde
    wait_for "kwin_wayland's socket" 60 test -S "$XDG_RUNTIME_DIR/wayland-kde"
    export WAYLAND_DISPLAY=wayland-kde
    keep WAYLAND_DISPLAY
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        KDE_FULL_SESSION KDE_SESSION_VERSION XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME \
        QT_QPA_PLATFORM=wayland DISPLAY=
    bg plasmashell env DISPLAY= QT_QPA_PLATFORM=wayland plasmashell --no-respawn
fi
keep XDG_SESSION_TYPE
wait_for "plasmashell's tray (the StatusNotifierWatcher)" 90 dbus-send --session \
    --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered
sleep 5

if [[ $kind == x11 ]]; then
    start_roamwise
else
    start_roamwise DISPLAY= WAYLAND_DISPLAY=wayland-kde XDG_SESSION_TYPE=wayland
fi
echo "plasma-$kind: up on :$display; Roamwise pid $last_pid; logs in $OUT"
