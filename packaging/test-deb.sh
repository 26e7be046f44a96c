#!/usr/bin/env bash
# Builds the .deb from a build tree, unpacks it into a scratch root, checks the files and the
# control data, then installs and removes it with dpkg under that root (no system change).
# Usage: test-deb.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(echo "$scratch"/out/*.deb)
[ -f "$deb" ] || fail "no .deb made"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
# Every file the package holds, and nothing else.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
expected="usr/bin/yorvel32
usr/lib/$multiarch/yorvel32/yorvel32-interchange.so
usr/lib/$multiarch/yorvel32/yorvel32-notify.so
usr/lib/$multiarch/yorvel32/yorvel32-sync.so
usr/lib/$multiarch/yorvel32/yorvel32-window.so
usr/share/applications/yorvel32.desktop
usr/share/doc/yorvel32/copyright
usr/share/icons/hicolor/128x128/apps/yorvel32.png
usr/share/icons/hicolor/16x16/apps/yorvel32.png
usr/share/icons/hicolor/22x22/apps/yorvel32.png
usr/share/icons/hicolor/24x24/apps/yorvel32.png
usr/share/icons/hicolor/256x256/apps/yorvel32.png
usr/share/icons/hicolor/32x32/apps/yorvel32.png
usr/share/icons/hicolor/48x48/apps/yorvel32.png
usr/share/icons/hicolor/64x64/apps/yorvel32.png
usr/share/icons/hicolor/scalable/apps/yorvel32.svg
usr/share/man/man1/yorvel32.1.gz
usr/share/metainfo/io.github.yorvel.yorvel32.metainfo.xml
usr/share/mime/packages/yorvel32.xml"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
[ "$listed" = "$expected" ] || fail "the package holds other files: $(diff <(echo "$expected") <(echo "$listed") || true)"
while read -r f; do
  [ -s "$root/$f" ] || fail "empty $f"
  echo "ok $f"
done <<<"$expected"
[ -x "$root/usr/bin/yorvel32" ] || fail "the executable is not executable"
# Each icon is a PNG of its folder's size (width and height from the header); the scalable one
# an SVG.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/yorvel32.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$folder icon is not a PNG"
  [ "$size" = "$folder" ] || fail "the $folder icon is $size"
done
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$root/usr/share/icons/hicolor/scalable/apps/yorvel32.svg" ||
  fail "the scalable icon is not an SVG"
echo "ok icons"
# The window, notification, interchange and sync modules, where the installed executable looks
# for them (beside it, or in the library folder's yorvel32 folder); without them the program has
# no window, --notify no notification, and --import, --export-ics, --server and --sync do nothing.
for name in yorvel32-window.so yorvel32-notify.so yorvel32-interchange.so yorvel32-sync.so; do
  modules=$(cd "$root" && find usr -name "$name")
  [ "$(echo "$modules" | grep -c .)" -eq 1 ] || fail "$name is not in the package once: '$modules'"
  case "$modules" in
    usr/bin/"$name" | usr/lib/yorvel32/"$name" | usr/lib/*/yorvel32/"$name") ;;
    *) fail "$name is where the program does not look: $modules" ;;
  esac
  [ -s "$root/$modules" ] || fail "$name is empty"
  echo "ok $modules"
done
grep -qx 'Exec=yorvel32 -- %f' "$root/usr/share/applications/yorvel32.desktop" || fail "Exec line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/yorvel32.desktop" || fail "desktop-file-validate"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6gui6 libqt6core6 libical3 qt6-qpa-plugins fonts-liberation libc6; do
  [[ ",$depends," == *", $d"* || ",$depends," == *",$d"* ]] || fail "Depends lacks $d: $depends"
done
twice=$(echo "$depends" | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $(echo $twice) more than once: $depends"
echo "ok Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ ",$recommends," == *"qt6-wayland"* ]] || fail "Recommends lacks qt6-wayland: $recommends"
echo "ok Recommends: $recommends"
# The window module is private, not a library: no ldconfig, no maintainer script at all.
dpkg-deb -e "$deb" "$scratch/control"
for f in preinst postinst prerm postrm triggers; do
  [ ! -e "$scratch/control/$f" ] || fail "the package has a $f: $(cat "$scratch/control/$f")"
done
echo "ok no maintainer scripts"

# The copyright file in the machine-readable format, with the licence's text.
copyright=$root/usr/share/doc/yorvel32/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: no Format line"
grep -qx 'Files: \*' "$copyright" && grep -qx 'Copyright: .*Yorvel maintainers' "$copyright" ||
  fail "copyright: no Files paragraph"
[ "$(grep -cx 'License: MIT' "$copyright")" -eq 2 ] && grep -qx ' Permission is hereby granted.*' "$copyright" ||
  fail "copyright: no licence text"
# Continuation lines begin with a blank; an empty line would end the paragraph.
awk '/^License: MIT$/ { n++; next } n == 2 && !/^ / { bad = 1 } END { exit bad }' "$copyright" ||
  fail "copyright: the licence text is not folded"
echo "ok copyright"

# The software centre's description: a reverse-domain id that names the desktop entry's file id,
# which installed and per-user registrations share, and the id it replaces.
metainfo=$root/usr/share/metainfo/io.github.yorvel.yorvel32.metainfo.xml
grep -q '^  <id>io.github.yorvel.yorvel32</id>' "$metainfo" &&
  grep -q '<launchable type="desktop-id">yorvel32.desktop</launchable>' "$metainfo" &&
  grep -q '^    <id>yorvel32</id>' "$metainfo" ||
  fail "metainfo: id, launchable or the former id"
grep -q '<release version="[0-9.]*" date="[0-9-]*"/>' "$metainfo" && grep -q '<url type="homepage">' "$metainfo" &&
  grep -q '<image>https://.*screenshot.png</image>' "$metainfo" || fail "metainfo: release, homepage or screenshot"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/deps.sh installs appstream)"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"

# The installed program runs, with its own settings away from the user's.
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config "$root/usr/bin/yorvel32" --version | grep -q '^yorvel32 ' ||
  fail "the installed program does not start"
# and finds its interchange module in the installed folder.
printf '\025Yorvel for Win95 v2.0\032\0\0\0\0' >"$scratch/empty.evt"
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config "$root/usr/bin/yorvel32" --export-ics "$scratch/empty.evt" |
  grep -q '^BEGIN:VCALENDAR' || fail "the installed program does not export"
# The unpacked program opens its window through that module: a print request opens the file
# in a hidden window (offscreen, no display needed), prints nothing, ends, and leaves the file
# first in the recent-file list.
home=$scratch/home
mkdir -p "$home/run" && chmod 700 "$home/run"
# No database tool on the path: none may still be writing into the scratch folder at the end.
timeout=$(command -v timeout)
data=$home/.local/share
open_hidden() {  # DATA_DIRS PATH
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$data XDG_DATA_DIRS=$1 XDG_RUNTIME_DIR=$home/run \
    QT_QPA_PLATFORM=offscreen PATH=$2 \
    "$timeout" 60 "$root/usr/bin/yorvel32" /p "$scratch/empty.evt" >"$scratch/window.log" 2>&1 ||
    { cat "$scratch/window.log" >&2; fail "the installed program's window does not start"; }
}
# Where no installed entry is found, the program registers itself for the user.
open_hidden "$scratch/none" "$scratch/none"
grep -qx "File1=$scratch/empty.evt" "$home/.config/yorvel32.INI" ||
  { cat "$scratch/window.log" >&2; fail "the window did not open the file"; }
grep -q "^Exec=\"$root/usr/bin/yorvel32\"" "$data/applications/yorvel32.desktop" ||
  fail "no entry of the user's for a program without an installed one"
echo "ok the window opens from the package"
# Started as the installed entry names it, the program leaves the desktop to the installed
# files and takes its earlier copies away: after removing the package no entry of the user's
# still names the removed program.
open_hidden "$root/usr/share" "$root/usr/bin"
user_files=$(cd "$data" && find . -name 'yorvel32*' -not -path './mime/mime.cache')
[ -z "$user_files" ] || fail "the installed program left the user's copies: $user_files"
echo "ok the installed program keeps no copies of its own"

if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$root/usr/share/man/man1/yorvel32.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man page"
fi

# Install and remove with dpkg in a private root and database; the dependencies live in the
# real system, not there, and the triggers of the real database are not ours to run.
inst=$scratch/inst
mkdir -p "$inst/var/lib/dpkg/info" "$inst/var/lib/dpkg/updates" "$inst/var/lib/dpkg/triggers"
touch "$inst/var/lib/dpkg/status" "$inst/var/lib/dpkg/available"
dpkgr=(dpkg --root="$inst" --force-depends --force-script-chrootless --force-not-root --log=/dev/null)
"${dpkgr[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
[ -x "$inst/usr/bin/yorvel32" ] || fail "dpkg -i did not install the executable"
"${dpkgr[@]}" -r yorvel32 >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r"; }
left=$(find "$inst/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left files: $left"
echo "deb ok: $(basename "$deb")"
