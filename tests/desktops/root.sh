#!/usr/bin/env bash
# Runs a command inside the Debian 12 root that holds the desktops (made by make-root.sh),
# as root, with a clean environment.
#
# usage: tests/desktops/root.sh CMD [ARGS...]
#        tests/desktops/root.sh --stop     ends every session and unmounts everything
#
# The root's mounts live in a mount namespace of their own, kept open by one holder
# process (its pid in build/desktops-ns.pid): the first call makes it, later calls join
# it with nsenter, so sessions started by one call can be reached by the next. Bound into
# the root at the same paths as outside: /proc, /sys, /dev, Roamwise's build tree and
# data folder and this folder (read-only, so the build's RPATHs resolve), and
# build/desktops-shots (read-write: logs and screenshots). Nothing is mounted outside
# the namespace; --stop (or killing the holder) makes all of it go.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
root="$src/build/desktops-root"
holder="$src/build/desktops-ns.pid"
shots="$src/build/desktops-shots"

if [[ $(id -u) -ne 0 ]]; then
    exec sudo -- "$0" "$@"
fi
[[ -x "$root/usr/bin/apt-get" ]] || { echo "root.sh: no root in $root: run make-root.sh" >&2; exit 1; }

alive() { [[ -f "$holder" ]] && kill -0 "$(cat "$holder")" 2>/dev/null; }

if [[ "${1:-}" == --stop ]]; then
    if alive; then
        # Every process that joined the namespace is inside the root: end them, then the holder.
        pid=$(cat "$holder")
        ns=$(readlink "/proc/$pid/ns/mnt")
        for p in /proc/[0-9]*; do
            p=${p#/proc/}
            if [[ "$p" != "$pid" && "$(readlink "/proc/$p/ns/mnt" 2>/dev/null)" == "$ns" ]]; then
                kill "$p" 2>/dev/null || true
            fi
        done
        sleep 1
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$holder"
    exit 0
fi

if ! alive; then
    mkdir -p "$shots"
    # The holder: makes the mounts inside its new namespace, then waits.
    unshare --mount --propagation private -- bash -c '
        set -e
        root=$1 src=$2 shots=$3
        mount --bind "$root" "$root"
        mount --bind /proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs tmpfs "$root/tmp"
        mount -t tmpfs tmpfs "$root/run"
        for d in build/debug data tests/desktops; do
            mkdir -p "$root/$src/$d"
            mount --bind "$src/$d" "$root/$src/$d"
            mount -o remount,bind,ro "$root/$src/$d"
        done
        mkdir -p "$root/$shots"
        mount --bind "$shots" "$root/$shots"
        touch "$root/run/.ready"
        exec sleep infinity
    ' holder "$root" "$src" "$shots" </dev/null >/dev/null 2>&1 &
    echo $! >"$holder"
    for _ in $(seq 50); do
        nsenter -t "$(cat "$holder")" -m test -e "$root/run/.ready" 2>/dev/null && break
        sleep 0.1
    done
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
fi

exec nsenter -t "$(cat "$holder")" -m -- chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" "$@"
