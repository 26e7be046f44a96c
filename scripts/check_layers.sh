#!/usr/bin/env bash
# Fails when a source includes a header of a layer it may not use. Dependencies point one
# way only:
#
#   layer           may include, besides its own headers
#   platform/core   nothing of ours
#   model           platform/core
#   interchange     model, platform/core (document, ui and app may include it)
#   resources       platform/core
#   platform/qt     platform/core
#   document        model, resources, platform/core, platform/qt
#   ui              document, model, resources, platform/core, platform/qt
#   app/terminal    model, platform/core, interchange (the executable: no Qt)
#   app/window      all of the above
#   app/notify      app/terminal, platform/core (the notification module)
#   sync            interchange, model, platform/core (the calendar server; Qt Core and Qt
#                   Network only, never a widget)
#   app/sync        app/terminal, sync and what it may include (the sync module; Qt Core and
#                   Qt Network only)
#
# model/ and platform/core build on the C++ standard library and POSIX (files, flock, sockets,
# memory mappings) and include no Qt header. Our headers are named from the top
# ("model/datecode.h"); an include of another of our folders (tests/, bench/, ...) or one
# climbing out with "../" fails too, so no include slips past the table.
# Usage: scripts/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

layers=(platform/core model resources platform/qt document ui app/terminal app/window app/notify)
declare -A allowed=(
  [platform/core]=""
  [model]="platform/core"
  [resources]="platform/core"
  [platform/qt]="platform/core"
  [document]="model resources platform/core platform/qt"
  [ui]="document model resources platform/core platform/qt"
  [app/terminal]="model platform/core"
  [app/window]="app/terminal ui document model resources platform/core platform/qt"
  [app/notify]="app/terminal platform/core"
)
declare -A noQt=([platform/core]=1 [model]=1 [app/terminal]=1)
# Address books and calendars: above the model, below the document; no Qt either.
layers+=(interchange)
allowed[interchange]="model platform/core"
noQt[interchange]=1
for upper in document ui app/terminal app/window; do allowed[$upper]+=" interchange"; done
# The calendar server: a module of its own, on the formats, with Qt's Core and Network alone.
layers+=(sync)
allowed[sync]="interchange model platform/core"
# The window reads the server settings; the sync itself it runs as a child process.
allowed[app/window]+=" sync"
declare -A qtModules=([sync]="QtCore QtNetwork")
# --server and --sync: the module over the calendar server's layer and the terminal's.
layers+=(app/sync)
allowed[app/sync]="app/terminal sync interchange model platform/core"
qtModules[app/sync]="QtCore QtNetwork"
# Top folders of this tree that hold no layer a source may include.
others="tests bench fuzz scripts platform app"

# The layer an include names, "" when it is not one of ours, "?" for one of our folders that
# is no layer.
layer_of() {
  local name=$1 layer
  for layer in "${layers[@]}"; do
    [[ $name == "$layer"/* ]] && { echo "$layer"; return; }
  done
  local top=${name%%/*}
  [[ $name == */* && " $others " == *" $top "* ]] && { echo "?"; return; }
  echo ""
}

# The Qt module that holds a header: named in the include ("QtCore/QString"), or found in the
# installed headers; "" when no Qt headers are at hand to tell.
qt_headers=$(ls -d /usr/include/*/qt6 /usr/include/qt6 2>/dev/null | head -n 1 || true)
qt_module_of() {
  local name=$1 dir
  if [[ $name == Qt*/* ]]; then echo "${name%%/*}"; return; fi
  [[ -n $qt_headers ]] || return 0
  for dir in "$qt_headers"/Qt*/; do
    [ -e "$dir$name" ] && { basename "$dir"; return; }
  done
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"]'
violations=0 files=0
report() {
  echo "$1: $2" >&2
  violations=$((violations + 1))
}

for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    while IFS= read -r hit; do
      line=${hit%%:*}
      [[ ${hit#*:} =~ $include_re ]] || continue
      name=${BASH_REMATCH[1]}
      where="$file:$line"
      if [[ $name == ../* || $name == */../* ]]; then
        report "$where" "\"$name\" climbs out of the folder; name our headers from the top"
        continue
      fi
      if [[ -n ${noQt[$layer]:-} && $name =~ ^Q ]]; then
        report "$where" "<$name>: $layer builds on the standard library and POSIX, without Qt"
        continue
      fi
      if [[ -n ${qtModules[$layer]:-} && $name =~ ^Q ]]; then
        module=$(qt_module_of "$name")
        if [[ -n $module && " ${qtModules[$layer]} " != *" $module "* ]]; then
          report "$where" "<$name>: $layer may use only ${qtModules[$layer]// /, } of Qt, not $module"
        fi
        continue
      fi
      target=$(layer_of "$name")
      [[ -z $target || $target == "$layer" ]] && continue
      if [[ $target == "?" ]]; then
        report "$where" "\"$name\" is no layer a source may include"
      elif [[ " ${allowed[$layer]} " != *" $target "* ]]; then
        report "$where" "\"$name\": $layer may not include $target (allowed: ${allowed[$layer]:-nothing of ours})"
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \
                                    -o -name '*.cxx' -o -name '*.inc' -o -name '*.inl' \) -print0)
done

if ((violations > 0)); then
  echo "layering: $violations include(s) against the layers ($files files checked)" >&2
  exit 1
fi
echo "layering: $files files, every include points down"
