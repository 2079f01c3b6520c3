#!/usr/bin/env bash
# Builds the release preset with its tests and runs them in a root of another Debian
# release, made with debootstrap beside the machine's own: the tree must build with
# warnings as errors and pass on Debian 12 (Qt 6.4, GCC 12) and Debian 13 (Qt 6.8,
# GCC 14) alike. The root gets the packages scripts/setup.sh names for its release.
# The build is for /usr, so that the same build also makes that release's Debian
# package and checks it (the tests labelled package, tests/package/check_package.py).
#
# usage: scripts/debian-root.sh SUITE [--prepare | CTEST_ARGS...]
#   SUITE        trixie (Debian 13) or bookworm (Debian 12)
#   --prepare    only make the root and install its packages (no build, no tests)
#   CTEST_ARGS   which tests to run (default: all of them: unit, end-to-end, package)
#
# The root, its packages and its build stay in build/SUITE-root (ignored by git), so a
# second run installs nothing and builds only what changed. Everything runs in a mount
# namespace of its own: /proc, /sys, /dev and the source tree (read-only, at /src) are
# bound into the root for this script's processes only, unmounted at the end, and gone
# with the namespace even if the script is killed. Needs root (asks sudo), debootstrap
# and unshare (util-linux).
set -euo pipefail

suite=${1:?usage: scripts/debian-root.sh SUITE [--prepare | CTEST_ARGS...]}
shift
src=$(cd "$(dirname "$0")/.." && pwd)
cache="$src/build/$suite-root"
root="$cache/root"

if [[ $(id -u) -ne 0 ]]; then
    exec sudo -- "$0" "$suite" "$@"
fi
if [[ -z "${ROAMWISE_ROOT_NAMESPACE:-}" ]]; then
    exec env ROAMWISE_ROOT_NAMESPACE=1 unshare --mount --propagation private -- \
        "$0" "$suite" "$@"
fi

# The Debian archive the machine's own apt sources name (deb822 or one-line form).
mirror() {
    local uri
    uri=$({
        grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | cut -d: -f2-
        grep -hsE '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
            sed -E 's/\[[^]]*\]//' | awk '{ print $2 }'
    } | tr ' ' '\n' | grep -E '^https?://.*/debian/?$' | head -n 1)
    echo "${uri:-http://deb.debian.org/debian}"
}

started=$SECONDS
if [[ ! -e "$cache/complete" ]]; then
    # A root left half made by an interrupted run is made again. Nothing is mounted
    # in it: mounts live only in the namespace of the run that made them.
    rm -rf --one-file-system "$cache"
    mkdir -p "$cache"
    echo "debian-root: making a $suite root from $(mirror) in $root"
    debootstrap --variant=minbase "$suite" "$root" "$(mirror)" >"$cache/debootstrap.log" ||
        { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
    # Package scripts start no services in the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    touch "$cache/complete"
fi

trap 'umount -R "$root" 2>/dev/null || true' EXIT
# The root is a mount point of its own, as / is on a machine: the end-to-end tests'
# own mount namespaces (unshare) change the propagation of /, which a plain folder
# does not have.
mount --bind "$root" "$root"
mount --bind /proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mkdir -p "$root/src" "$root/build"
mount --bind "$src" "$root/src"
mount -o remount,bind,ro "$root/src"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# A clean environment: nothing of the caller's session (display, bus, Qt settings).
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 TERM=dumb "$@"
}

in_root /src/scripts/setup.sh
echo "debian-root: $(in_root sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), \
$(in_root sh -c 'g++ --version | head -n 1'), Qt $(in_root sh -c \
    "dpkg-query -W -f='\${Version}' qt6-base-dev"), ready in $((SECONDS - started)) s"
[[ "${1:-}" == --prepare ]] && exit 0

built=$SECONDS
in_root sh -c 'cd /src && cmake --preset release -B /build/release -DBUILD_TESTING=ON \
    -DROAMWISE_PACKAGE_TESTS=ON -DCMAKE_INSTALL_PREFIX=/usr' >/dev/null
in_root cmake --build /build/release
echo "debian-root: built in $((SECONDS - built)) s"

tested=$SECONDS
in_root ctest --test-dir /build/release --output-on-failure "$@"
if [[ $# -eq 0 ]]; then in_root /src/tests/calendar/sweep.sh /build/release; fi
echo "debian-root: tested in $((SECONDS - tested)) s; $((SECONDS - started)) s in all"
