#!/usr/bin/env bash
# Ends one session started by gnome.sh or plasma.sh: its processes, newest first, then
# whatever its session bus started.
#
# usage: tests/desktops/stop.sh NAME     (gnome-x11, gnome-wayland, plasma-x11, plasma-wayland)
# tests/desktops/root.sh --stop ends all of them and unmounts the root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -e /run/.ready ]]; then
    exec "$here/root.sh" "$here/stop.sh" "$@"
fi
name=${1:?usage: stop.sh NAME}
S=/tmp/desktops/$name
[[ -e "$S/pids" ]] || { echo "stop: $name is not running" >&2; exit 1; }

# Processes whose environment names this session's runtime folder (the bus's children too).
members() {
    local p
    for p in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "XDG_RUNTIME_DIR=$S/runtime" &&
            echo "${p#/proc/}"
    done
}
tac "$S/pids" | while read -r pid _; do
    kill "$pid" 2>/dev/null || true
    sleep 0.3
done
sleep 1
for pid in $(members); do
    if [[ $pid != "$$" ]]; then
        kill "$pid" 2>/dev/null || true
    fi
done
rm -f "$S/pids"
echo "stop: $name ended"
