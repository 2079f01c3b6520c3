#!/usr/bin/env bash
# Draws the pictures in docs/screenshots/ from the real program: builds the release,
# then runs it on a private virtual desktop with a fixed history and date
# (scripts/screenshots.py says what is drawn). Look at each picture before
# committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target roamwise roamwise-windows roamwise-devices
python3 scripts/screenshots.py build/release/main/roamwise docs/screenshots
