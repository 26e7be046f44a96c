#!/usr/bin/env bash
# Runs the commands of the README's Install section from a scratch folder, with cmake, cpack,
# apt and sudo replaced by stubs that only record what they are asked: the release build has a
# folder of its own, apt is handed the very file cpack makes, and root needs no sudo.
# Usage: readme_install_test.sh SOURCE_ROOT
set -euo pipefail
src=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

block=$(awk '/^## / { inside = ($0 == "## Install") } inside && /^```/ { code = !code; next } inside && code' "$src/README.md")
[ -n "$block" ] || fail "no commands in the README's Install section"

version=$(sed -n 's/^project(Yorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
stubs=$scratch/stubs
mkdir -p "$stubs" "$scratch/work"
log=$scratch/log
cat >"$stubs/cmake" <<EOF
#!/usr/bin/env bash
echo "cmake \$*" >>"$log"
while [ \$# -gt 0 ]; do [ "\$1" = -B ] && mkdir -p "\$2"; shift; done
EOF
cat >"$stubs/cpack" <<EOF
#!/usr/bin/env bash
echo "cpack in \$PWD" >>"$log"
: >"yorvel32_${version}_${arch}.deb"
EOF
cat >"$stubs/apt" <<EOF
#!/usr/bin/env bash
echo "apt \$*" >>"$log"
[ "\$1" = install ] && [ -f "\$2" ] || { echo "apt: no such package file: \$2" >&2; exit 100; }
EOF
cat >"$stubs/sudo" <<EOF
#!/usr/bin/env bash
exec "\$@"
EOF
chmod +x "$stubs"/*

(cd "$scratch/work" && PATH=$stubs:$PATH bash -euo pipefail -c "$block") || fail "the Install commands fail"

# The folder of the release build is neither the one scripts/run.sh nor scripts/test.sh build in.
release=$(sed -n 's/.* -B \([^ ]*\) .*/\1/p' "$log" | head -1)
run_dir=$(sed -n 's/.* -B "\$root\/\([^"]*\)".*/\1/p' "$src/scripts/run.sh")
test_dir=$(sed -n 's/.* dir=\([^ ]*\)$/\1/p' "$src/scripts/test.sh")
[ -n "$release" ] && [ -n "$run_dir" ] && [ -n "$test_dir" ] || fail "build folders not found: '$release' '$run_dir' '$test_dir'"
for other in "$run_dir" "$test_dir"; do
  [ "$release" != "$other" ] || fail "the release build shares the folder $other"
done
grep -q "^cpack in $scratch/work/$release\$" "$log" || fail "cpack does not run in the release build's folder"
grep -q "^apt install" "$log" || fail "nothing installed"

# Commands given with sudo come with the word that root leaves it out.
if grep -qw sudo <<<"$block"; then
  grep -q 'As root, leave out `sudo`' "$src/README.md" || fail "sudo without a word for root"
fi
echo "README Install ok: builds in $release"
