#!/usr/bin/env bash
# install-package.sh BUILD_DIR: builds the Debian package of a build tree,
# installs it with apt-get as on a fresh machine (apt pulls in what is
# missing), runs tr4mesh --help from it, checks the desktop files are in
# place, and purges the package again, whatever happened.
# Exits 77 (skipped) when not root, or when a tr4viewer package is already
# installed: that one is not ours to replace.
set -euo pipefail
build=$(cd "$1" && pwd)

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' tr4viewer 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a tr4viewer package is already installed"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  if dpkg-query -W -f='${Status}' tr4viewer 2>/dev/null | grep -q "installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tr4viewer >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
package=$(echo "$work"/tr4viewer_*.deb)
[[ -f $package ]] || { echo "cpack made no package"; ls "$work"; exit 1; }
dpkg-deb --field "$package" Package Version Depends

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" >"$work/apt.log" ||
  { cat "$work/apt.log"; exit 1; }

/usr/bin/tr4mesh --help | grep -q "info" || { echo "tr4mesh --help did not list its commands"; exit 1; }
for file in /usr/bin/tr4viewer /usr/share/applications/tr4viewer.desktop /usr/share/mime/packages/tr4viewer.xml \
            /usr/share/icons/hicolor/scalable/apps/tr4viewer.svg /usr/share/icons/hicolor/256x256/apps/tr4viewer.png; do
  [[ -e $file ]] || { echo "the package did not install $file"; exit 1; }
done
# The triggers of shared-mime-info and desktop-file-utils registered the file
# type and made the viewer its handler, as a file manager looks them up.
if command -v update-mime-database >/dev/null; then
  [[ -f /usr/share/mime/application/x-tr4-level.xml ]] || { echo "the .tr4 file type was not registered"; exit 1; }
fi
if command -v update-desktop-database >/dev/null; then
  grep -q "^application/x-tr4-level=.*tr4viewer.desktop" /usr/share/applications/mimeinfo.cache ||
    { echo "the viewer is not the handler of .tr4 files"; exit 1; }
fi
# Every library the viewer links is on the machine once its dependencies are.
if ldd /usr/bin/tr4viewer | grep "not found"; then
  exit 1
fi
echo "installed $(basename "$package"), tr4mesh --help ran from /usr/bin"
