#!/usr/bin/env bash
# Installs what Roamwise needs, builds it, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target roamwise

# On Wayland Roamwise reads the pointer devices themselves: let the user of this seat
# read pointing devices (never keyboards), once.
if [[ "${XDG_SESSION_TYPE:-}" == wayland || -n "${WAYLAND_DISPLAY:-}" ]]; then
    rule=data/70-roamwise-pointer.rules
    if ! cmp -s "$rule" "/etc/udev/rules.d/${rule##*/}"; then
        sudo=()
        [[ $(id -u) -eq 0 ]] || sudo=(sudo)
        echo "Installing $rule: read access to pointer devices (not keyboards) for this seat's user."
        "${sudo[@]}" install -m 644 "$rule" /etc/udev/rules.d/
        "${sudo[@]}" udevadm trigger --subsystem-match=input
    fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    # No desktop here: give Roamwise a virtual one, so it runs rather than failing obscurely.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$fifo" 2>/dev/null &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null' EXIT
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
    echo "No display found: Roamwise runs on a virtual X display ($DISPLAY, Xvfb)."
    echo "Point a VNC viewer or 'xwd -display $DISPLAY -root' at it to look; Ctrl+C stops both."
fi
build/release/main/roamwise "$@"
