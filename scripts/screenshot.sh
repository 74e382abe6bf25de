#!/usr/bin/env bash
# Takes a picture of Tarvo's desktop form: sets up and builds like run.sh (adding the virtual X
# server), starts the program on a virtual display of 1280 x 1024 pixels and saves its main
# window as a PNG as soon as the program first waits for a typed command; the program then ends.
# Usage: scripts/screenshot.sh [FILE.png]    (default: tarvo-desktop.png in the current folder)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-tarvo-desktop.png}")
TARVO_EXTRA_PACKAGES="xvfb xauth ${TARVO_EXTRA_PACKAGES:-}" "$top/scripts/setup.sh" >&2
rm -f "$out"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY timeout 120 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "${TARVO_BUILD_DIR:-$top/build}/bin/tarvo" --screenshot "$out" </dev/null
if [ ! -s "$out" ]; then
  echo "no screenshot was written" >&2
  exit 1
fi
echo "$out"
