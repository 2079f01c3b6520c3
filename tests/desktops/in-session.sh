#!/usr/bin/env bash
# Runs a command in a running session (gnome.sh or plasma.sh), with its DISPLAY, session
# bus, HOME and runtime folder. Relative paths are taken in build/desktops-shots/NAME.
#
# usage: tests/desktops/in-session.sh NAME CMD [ARGS...]
# e.g.   tests/desktops/in-session.sh gnome-x11 import -window root 1-item.png
#        tests/desktops/in-session.sh gnome-x11 xdotool mousemove 1540 14 click 1
#        tests/desktops/in-session.sh gnome-x11 dbus-send --session --print-reply \
#            --dest=app.roamwise.Roamwise /app/roamwise/Roamwise app.roamwise.Roamwise.LiveDemo
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -e /run/.ready ]]; then
    exec "$here/root.sh" "$here/in-session.sh" "$@"
fi
name=${1:?usage: in-session.sh NAME CMD [ARGS...]}
shift
[[ -e /tmp/desktops/$name/pids ]] || { echo "in-session: $name is not running" >&2; exit 1; }
# shellcheck disable=SC1090
. "/tmp/desktops/$name/env"
cd "/work/main/build/desktops-shots/$name"
exec "$@"
