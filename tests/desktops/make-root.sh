#!/usr/bin/env bash
# Makes the Debian 12 root the desktops run in (build/desktops-root, ignored by git), so
# that no desktop package lands on the machine itself, and installs into it GNOME Shell 43
# with the AppIndicator extension, KDE Plasma 5.27 (X11 and Wayland), the tools the checks
# use (Xvfb, xdotool, ImageMagick's import, dbus-send) and the run-time libraries of
# Roamwise's debug build (ASan, Qt 6, QML modules). Roamwise itself is not built here: the
# root uses the build tree in build/debug, bound in by root.sh.
# Running it again installs only what is missing.
#
# usage: tests/desktops/make-root.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
root="$src/build/desktops-root"

if [[ $(id -u) -ne 0 ]]; then
    exec sudo -- "$0" "$@"
fi

if [[ ! -e "$root/.complete" ]]; then
    rm -rf --one-file-system "$root"
    echo "make-root: debootstrap bookworm into $root"
    nice -n 10 debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian \
        >"$src/build/desktops-debootstrap.log"
    # Package scripts start no services in the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    touch "$root/.complete"
fi

desktops=(
    gnome-shell gnome-shell-extension-appindicator gjs
    plasma-workspace plasma-workspace-wayland plasma-desktop kwin-x11 kwin-wayland breeze
    dbus dbus-x11 xvfb x11-utils xdotool imagemagick libglib2.0-bin fonts-dejavu-core
    librsvg2-common
)
# What ldd names for build/debug/main/roamwise and libroamwise-windows.so, plus the Qt
# platform plugins and QML modules the windows load.
roamwise=(
    libasan8 libubsan1 libgomp1
    libqt6core6 libqt6dbus6 libqt6gui6 libqt6network6 libqt6widgets6 libqt6opengl6
    libqt6qml6 libqt6qmlmodels6 libqt6quick6 qt6-qpa-plugins qt6-wayland
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
    libxcb1 libxcb-randr0 libxcb-record0 libxcb-xinput0 libwayland-client0 libxkbcommon0
    libinput10 libgudev-1.0-0 libcanberra0 libmd4c0 libproxy1v5 libopengl0 libglx0 libegl1
    libb2-1 libdouble-conversion3 libicu72 fonts-comfortaa
)

"$here/root.sh" sh -c 'apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive nice -n 10 apt-get install -y -qq --no-install-recommends "$@"' \
    apt "${desktops[@]}" "${roamwise[@]}"

# kwin_wayland carries the file capability cap_sys_resource, which a sandbox without it
# refuses to exec ("Operation not permitted"): keep a plain copy, earlier on PATH. Its name
# must end in kwin_wayland, or KWin's own Qt platform plugin declines to load.
"$here/root.sh" sh -c 'cp /usr/bin/kwin_wayland /usr/local/bin/kwin_wayland'

# Roamwise as its package would install it: the desktop entry and the icon, so docks and
# task bars can match its windows to "Roamwise" and its own icon.
"$here/root.sh" sh -c "
    install -D -m 644 $src/data/app.roamwise.Roamwise.desktop \
        /usr/local/share/applications/app.roamwise.Roamwise.desktop &&
    sed -i 's|^Exec=roamwise|Exec=$src/build/debug/main/roamwise|' \
        /usr/local/share/applications/app.roamwise.Roamwise.desktop &&
    install -D -m 644 $src/data/roamwise.svg /usr/local/share/icons/hicolor/scalable/apps/roamwise.svg"

echo "make-root: ready: $("$here/root.sh" sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), \
gnome-shell $("$here/root.sh" dpkg-query -W -f='${Version}' gnome-shell), \
plasma-workspace $("$here/root.sh" dpkg-query -W -f='${Version}' plasma-workspace)"
