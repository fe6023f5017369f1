#!/usr/bin/env bash
# The installed trees that the `installed` tests run, made once for them all:
#   WORK/prefix   `cmake --install` into a prefix, then moved elsewhere (the
#                 run paths and the tool's look-ups are relative)
#   WORK/deb/usr  the Debian package (CPack), unpacked with dpkg-deb -x
# Usage: installed_setup.sh BUILD_DIR WORK
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/installing" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
mv "$work/installing" "$work/prefix"

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/cpack" -maxdepth 1 -name 'dizez_*.deb')
[ -f "$deb" ] || { echo "installed_setup: cpack made no package" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/deb"
rm -rf "$work/cpack"
for root in "$work/prefix" "$work/deb/usr"; do
  [ -x "$root/bin/dizez" ] || { echo "installed_setup: no $root/bin/dizez" >&2; exit 1; }
done
echo "installed_setup: $work/prefix and $work/deb/usr"
