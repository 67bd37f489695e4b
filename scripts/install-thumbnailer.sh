#!/usr/bin/env bash
# Installs project thumbnails for every user of this machine: libovpthumb.so
# and ovp-thumbnailer into PREFIX/lib/orvalen, the project type
# (application/x-orvalen-project, *.ovp) and the thumbnailer entry under
# PREFIX/share (written by the library's own registration), the program's
# icon into the hicolor theme, and a .desktop entry that opens .ovp files
# with the program under that icon.
#
#   install-thumbnailer.sh [--uninstall] [BUILD_DIR]
#
# BUILD_DIR defaults to build/release; PREFIX to /usr/local; the program
# the .desktop entry starts to BUILD_DIR/bin/orvalen (ORVALEN_PROGRAM).
# Needs root (or sudo) unless PREFIX is writable.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=install
if [ "${1:-}" = --uninstall ]; then
  mode=uninstall
  shift
fi
build=$(cd "${1:-$top/build/release}" && pwd)
prefix=${PREFIX:-/usr/local}
libdir="$prefix/lib/orvalen"
share="$prefix/share"
desktop="$share/applications/orvalen.desktop"
icondir="$share/icons/hicolor/256x256/apps"
icon="$icondir/orvalen.png"
program=${ORVALEN_PROGRAM:-$build/bin/orvalen}

sudo=""
mkdir -p "$prefix" 2>/dev/null || true
if [ "$(id -u)" -ne 0 ] && [ ! -w "$prefix" ]; then sudo="sudo"; fi

# One argument of an Exec line: double-quoted (", `, $ and \ escaped), '%'
# doubled, then backslashes doubled for the key file.
exec_argument() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s=${s//%/%%}
  s="\"$s\""
  printf '%s' "${s//\\/\\\\}"
}

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null; then
    $sudo update-desktop-database "$share/applications" || true
  fi
}

if [ "$mode" = uninstall ]; then
  if [ -x "$libdir/ovp-thumbnailer" ]; then
    $sudo env XDG_DATA_HOME="$share" "$libdir/ovp-thumbnailer" --unregister
  fi
  $sudo rm -f "$libdir/ovp-thumbnailer" "$libdir/libovpthumb.so" "$desktop" "$icon"
  # Folders the install made are left only when something else uses them.
  $sudo rmdir "$libdir" "$share/thumbnailers" "$share/applications" 2>/dev/null || true
  $sudo rmdir -p "$icondir" 2>/dev/null || true
  refresh_desktop_database
  exit 0
fi

case "$program" in
  *[[:cntrl:]]*) echo "install-thumbnailer: the program path holds a control character" >&2; exit 1 ;;
esac
for f in libovpthumb.so ovp-thumbnailer Resources/orvalen.png; do
  [ -f "$build/bin/$f" ] || { echo "install-thumbnailer: $build/bin/$f is missing; build first" >&2; exit 1; }
done
$sudo install -d -m 0755 "$libdir" "$share/applications" "$icondir"
$sudo install -m 0755 "$build/bin/libovpthumb.so" "$build/bin/ovp-thumbnailer" "$libdir/"
# The icon the build draws for the program's windows, as the entry's icon.
$sudo install -m 0644 "$build/bin/Resources/orvalen.png" "$icon"
# The library registers itself under the data folder it is given.
$sudo env XDG_DATA_HOME="$share" "$libdir/ovp-thumbnailer" --register

entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
cat >"$entry" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Orvalen
Comment=Lenticular prints and anaglyphs from layered artwork
Exec=$(exec_argument "$program") %f
Icon=orvalen
MimeType=application/x-orvalen-project;
Terminal=false
Categories=Graphics;
DESKTOP
$sudo install -m 0644 "$entry" "$desktop"
refresh_desktop_database
if command -v gtk-update-icon-cache >/dev/null && [ -f "$share/icons/hicolor/index.theme" ]; then
  $sudo gtk-update-icon-cache -q "$share/icons/hicolor" || true
fi
echo "Project thumbnails installed under $prefix"
