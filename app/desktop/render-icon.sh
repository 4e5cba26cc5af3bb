#!/usr/bin/env bash
# Renders the icon's PNG from its SVG (run after editing the SVG; needs the
# Debian package librsvg2-bin). Both files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
rsvg-convert -w 256 -h 256 tr4viewer.svg -o tr4viewer.png
