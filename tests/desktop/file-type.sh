#!/usr/bin/env bash
# file-type.sh SOURCE_DIR: the .tr4 file type as shared-mime-info builds it
# from our XML maps *.tr4 to the type the desktop entry says it opens.
set -euo pipefail
desktop=$1/app/desktop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/packages"
cp "$desktop/tr4viewer-mime.xml" "$work/packages/tr4viewer.xml"
output=$(update-mime-database "$work" 2>&1) || { echo "$output"; exit 1; }

type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop/tr4viewer.desktop")
[[ -n $type ]] || { echo "the desktop entry names no MimeType"; exit 1; }
grep -qx "50:$type:\*\.tr4" "$work/globs2" || { echo "*.tr4 is not mapped to $type:"; cat "$work/globs2"; exit 1; }
[[ -f $work/${type}.xml ]] || { echo "no $type.xml was made"; exit 1; }
echo "*.tr4 is $type"
