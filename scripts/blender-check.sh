#!/usr/bin/env bash
# blender-check.sh [LEVEL.tr4 OBJECT_ID [EXPORT OPTIONS...]]: exports a
# moveable whole (default: the demo level's signpost, object 1; options such
# as --atlas are passed to tr4mesh export) as animated glTF and imports it into
# Blender without a window, printing its parts, their parents and the actions
# Blender made of the animations. Blender is not installed by the set-up; on
# Debian: apt-get install blender python3-numpy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v blender >/dev/null || { echo "blender-check: Blender is not installed" >&2; exit 2; }
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_WERROR=ON
level=${1:-$root/build/demo/demo.tr4}
object=${2:-1}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$root/build/tools/tr4mesh/tr4mesh" export "$level" --object "$object" --out "$scratch/object.glb" "${@:3}"
blender -b --factory-startup --python "$root/scripts/blender_gltf_check.py" -- "$scratch/object.glb" 2>&1 |
    grep -E '^(object|action|frame) '
