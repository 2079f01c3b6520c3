#!/usr/bin/env bash
# Starts GNOME Shell 43 with the AppIndicator extension, and Roamwise in it, on a virtual
# X display, and returns; the session runs on until stop.sh.
#
# usage: tests/desktops/gnome.sh x11|wayland [DISPLAY_NUMBER]
#   x11      gnome-shell --x11 on Xvfb :N (default :11); session name gnome-x11
#   wayland  gnome-shell --nested --wayland on Xvfb :N (default :12), whose output is a
#            window on that X display; Roamwise is a Wayland client of it (socket
#            wayland-0, no DISPLAY); session name gnome-wayland
#
# Screenshots: tests/desktops/in-session.sh NAME import -window root FILE.png
# The shell's stderr (mutter's warnings) is build/desktops-shots/NAME/gnome-shell.log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -e /run/.ready ]]; then
    exec "$here/root.sh" "$here/gnome.sh" "$@"
fi
# shellcheck source=tests/desktops/common.sh
. "$here/common.sh"

kind=${1:?usage: gnome.sh x11|wayland [DISPLAY_NUMBER]}
case $kind in
    x11) display=${2:-11} ;;
    wayland) display=${2:-12} ;;
    *) echo "usage: gnome.sh x11|wayland [DISPLAY_NUMBER]" >&2; exit 2 ;;
esac

session_begin "gnome-$kind"
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
export NO_AT_BRIDGE=1
keep XDG_CURRENT_DESKTOP

start_system_bus
start_session_bus

# Extensions on (only the AppIndicator one), no welcome tour, no blanking or locking.
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '43.9'
gsettings set org.gnome.desktop.session idle-delay 0
gsettings set org.gnome.desktop.screensaver lock-enabled false

start_xvfb "$display"
keep DISPLAY
if [[ $kind == x11 ]]; then
    export XDG_SESSION_TYPE=x11
    bg gnome-shell gnome-shell --x11 --replace
    wait_for "gnome-shell" 90 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
else
    export XDG_SESSION_TYPE=wayland
    # Its output, a 1600x870 window on the X display (room for nothing else there).
    bg gnome-shell env MUTTER_DEBUG_DUMMY_MODE_SPECS=1600x870 \
        gnome-shell --nested --wayland --no-x11
    wait_for "gnome-shell's Wayland socket" 90 test -S "$XDG_RUNTIME_DIR/wayland-0"
    export WAYLAND_DISPLAY=wayland-0
    keep WAYLAND_DISPLAY
fi
keep XDG_SESSION_TYPE
wait_for "the shell's notification service" 90 dbus-send --session --print-reply \
    --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
    org.freedesktop.Notifications.GetServerInformation
wait_for "the AppIndicator extension's host" 60 dbus-send --session --print-reply \
    --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered

# It starts in the overview: leave it (for the nested one, with the pointer over its window).
sleep 3
xdotool mousemove 800 450 key Escape
sleep 1

if [[ $kind == x11 ]]; then
    start_roamwise
else
    start_roamwise DISPLAY= WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland
fi
echo "gnome-$kind: up on :$display; Roamwise pid $last_pid; logs in $OUT"
