#!/usr/bin/env bash
# contact-sheet.sh [LEVEL.tr4] [OUT.png]: builds tr4mesh and draws a contact
# sheet of every mesh of the level (default: the demo level, into
# docs/contact-sheet.png, the picture the README shows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_WERROR=ON
level=${1:-$root/build/demo/demo.tr4}
out=${2:-$root/docs/contact-sheet.png}
mkdir -p "$(dirname "$out")"
"$root/build/tools/tr4mesh/tr4mesh" sheet "$level" --out "$out" --columns 4 --cell 160x160
