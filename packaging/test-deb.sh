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
for f in usr/bin/yorvel32 usr/share/applications/yorvel32.desktop \
         usr/share/mime/packages/yorvel32.xml usr/share/man/man1/yorvel32.1 \
         usr/share/icons/hicolor/16x16/apps/yorvel32.png \
         usr/share/icons/hicolor/32x32/apps/yorvel32.png \
         usr/share/icons/hicolor/48x48/apps/yorvel32.png; do
  [ -s "$root/$f" ] || fail "missing $f"
  echo "ok $f"
done
[ -x "$root/usr/bin/yorvel32" ] || fail "the executable is not executable"
# The window module and the notification module, where the installed executable looks for
# them (beside it, or in the library folder's yorvel32 folder); without them the program has no
# window and --notify no notification.
for name in yorvel32-window.so yorvel32-notify.so; do
  modules=$(cd "$root" && find usr -name "$name")
  [ "$(echo "$modules" | grep -c .)" -eq 1 ] || fail "$name is not in the package once: '$modules'"
  case "$modules" in
    usr/bin/"$name" | usr/lib/yorvel32/"$name" | usr/lib/*/yorvel32/"$name") ;;
    *) fail "$name is where the program does not look: $modules" ;;
  esac
  [ -s "$root/$modules" ] || fail "$name is empty"
  echo "ok $modules"
done
grep -qx 'Exec=yorvel32 %f' "$root/usr/share/applications/yorvel32.desktop" || fail "Exec line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/yorvel32.desktop" || fail "desktop-file-validate"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation libc6; do
  [[ ",$depends," == *", $d"* || ",$depends," == *",$d"* ]] || fail "Depends lacks $d: $depends"
done

# The installed program runs, with its own settings away from the user's.
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config "$root/usr/bin/yorvel32" --version | grep -q '^yorvel32 ' ||
  fail "the installed program does not start"
# The unpacked program opens its window through that module: a print request opens the file
# in a hidden window (offscreen, no display needed), prints nothing, ends, and leaves the file
# first in the recent-file list.
home=$scratch/home
mkdir -p "$home/run" && chmod 700 "$home/run"
printf '\025Yorvel for Win95 v2.0\032\0\0\0\0' >"$scratch/empty.evt"
# No database tool on the path: none may still be writing into the scratch folder at the end.
timeout=$(command -v timeout)
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run \
  QT_QPA_PLATFORM=offscreen PATH=$scratch/none \
  "$timeout" 60 "$root/usr/bin/yorvel32" /p "$scratch/empty.evt" >"$scratch/window.log" 2>&1 ||
  { cat "$scratch/window.log" >&2; fail "the installed program's window does not start"; }
grep -qx "File1=$scratch/empty.evt" "$home/.config/yorvel32.INI" ||
  { cat "$scratch/window.log" >&2; fail "the window did not open the file"; }
echo "ok the window opens from the package"

if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$root/usr/share/man/man1/yorvel32.1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man page"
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
