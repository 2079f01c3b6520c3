#!/usr/bin/env bash
# Builds the Debian package roamwise_VERSION_ARCH.deb: a Release build installed
# under /usr, in its own build folder (build/package), packed by CPack's DEB
# generator. Prints the package's path on its last line.
#
# usage: scripts/package.sh [OUTPUT_DIR]     (default: build/package)
# Needs what scripts/setup.sh installs (dpkg-dev for the Depends, librsvg2-bin
# for the icons). Check the result with tests/package/check_package.py.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/package"
out=$(mkdir -p "${1:-$build}" && cd "${1:-$build}" && pwd)

# The release preset's settings, without its benchmarks, for the system's prefix
# (the program looks for its modules where it was configured to be installed),
# linked as Debian links its own packages: relocations read-only, symbols bound
# at load time.
ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
# The tests are built and run by scripts/test.sh, not packed: not built here.
cmake --preset release -B "$build" -DCMAKE_BUILD_TYPE=Release -DROAMWISE_BENCHMARKS=OFF \
    -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build"
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/roamwise_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "package.sh: CPack made no $deb" >&2; exit 1; }
echo "$deb"
