#!/usr/bin/env bash
# Makes the README's screenshots: builds the viewer and the demo level, runs
# the viewer's window under a virtual X server on the demo level with one mesh
# shown, and saves docs/screenshot.png; then the same with File > Level...
# chosen, and saves the Level window as docs/level-window.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_WERROR=ON
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
  "$root/build/tools/tr4screenshot/tr4screenshot" "$root/build/demo/demo.tr4" "$root/docs/screenshot.png" \
  --mesh 1 --frames 600
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
  "$root/build/tools/tr4screenshot/tr4screenshot" "$root/build/demo/demo.tr4" "$root/docs/level-window.png" \
  --mesh 1 --frames 60 --level-window
echo "wrote docs/screenshot.png and docs/level-window.png"
