#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Roamwise needs, on
# Debian 12 (bookworm) or Debian 13 (trixie): the names both have, then the list of the
# release it runs on. Safe to run again: it installs only what is missing and says
# nothing when all is there.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-declarative-dev libicu-dev
    # the celebration's sound (the windows module only)
    libcanberra-dev
    libxcb1-dev libxcb-res0-dev libxcb-shape0-dev libxcb-xinput-dev libxcb-randr0-dev libxcb-record0-dev libx11-dev libxtst-dev
    # pointer devices on Wayland: libinput and udev; the desktops' pointer speed (GSettings)
    libinput-dev libudev-dev libglib2.0-dev
    googletest libgtest-dev libbenchmark-dev
    # fuzzing: clang with libFuzzer (its sanitizer runtimes are in the lists below)
    clang
    # run: the Qt Quick modules the views load, and an OpenGL rasteriser
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
    libgl1-mesa-dri
    # run as a native client of a Wayland session; the outputs' sizes as the
    # compositor sends them (libwayland-client), and a server for their test
    qt6-wayland libwayland-dev
    # the authorities the update check's TLS is verified against; the end-to-end test
    # adds its own to a copy of them with update-ca-certificates
    ca-certificates
    # test: a real X server with RandR, a session bus, pointer and screenshot tools
    xvfb xauth x11-xserver-utils x11-utils xdotool imagemagick dbus python3 tzdata
    qml6-module-qttest
    # the manual page rendered, and the shells whose completions are tried
    groff-base bash-completion zsh fish
    # the pictures of scripts/screenshots.sh: a fixed date and time for the program,
    # and a wallpaper
    faketime feh
    # what a screen reader reads: the accessibility bus and its Python reader
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # emulated input devices (no /dev/input here), and a mount namespace for them
    umockdev gir1.2-umockdev-1.0 python3-gi util-linux
    # two real sync engines on 127.0.0.1 for the shared folder's test
    syncthing
    # a throw-away certificate authority for the update check's local TLS server, and
    # the mount that puts it in the system's store for that test only
    openssl mount
    # a tray host for the tray item (bench/rest)
    trayer
    # a real Wayland compositor, headless, with its screenshot tool
    weston
    # a whole sway session: sway, its bar with a tray (waybar), a notification
    # server (mako), screenshots (grim), the bar's font, and wayland-info
    sway waybar mako-notifier grim fonts-dejavu-core wayland-utils
    # a compositor, so the remark bubble's and the menu panel's see-through windows
    # blend with the desktop
    xcompmgr
    # the rounded face of the medals' labels (Latin, Cyrillic, Greek)
    fonts-comfortaa
    # the Debian package: its icons drawn from the SVG, its Depends (dpkg-shlibdeps),
    # its checks (lintian, the desktop entry's and the AppStream metadata's validators)
    librsvg2-bin dpkg-dev lintian desktop-file-utils appstream
)

# Debian 12: clang 14's runtimes; debootstrap, to make the Debian 13 root the tests
# also build and run in (scripts/debian-root.sh); KWin 5.27 and GNOME Shell 43
# nested on Xvfb for the tests of their own cursors (gjs runs the shell's
# extensions).
debian12=(libclang-rt-14-dev debootstrap kwin-wayland gnome-shell gjs)
# Debian 13: clang 19's runtimes; debootstrap, for a Debian 12 root; KWin 6.3.
debian13=(libclang-rt-19-dev debootstrap kwin-wayland)

release=$(. /etc/os-release && echo "${VERSION_ID:-}")
case "$release" in
    12) packages+=("${debian12[@]}") ;;
    13) packages+=("${debian13[@]}") ;;
    *)
        # Another release or a derivative: clang's runtimes by their unversioned name.
        echo "setup.sh: made for Debian 12 and 13; here clang's runtimes go by libclang-rt-dev" >&2
        packages+=(libclang-rt-dev debootstrap)
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
