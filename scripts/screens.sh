#!/usr/bin/env bash
# Pictures of the module's windows as a user sees them: lays down an application folder and the sample
# apartment house, opens its windows with `vardel --screenshot` (Qt, offscreen) and writes a PNG of
# each into build/screens/ (or the folder given), with what is wrong with each window's layout.
#   scripts/screens.sh [FOLDER]
# With VARDEL_BIN set to a built `vardel` nothing is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-$root/build/screens}")

vardel=$(scripts/built-vardel.sh)
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
"$vardel" setup-app "$work/app" >/dev/null
"$vardel" sample-project --app "$work/app" --folder "$work/project" --kind building >/dev/null
project=(--app "$work/app" --project "$work/project")

# One line a picture: its name, then the command and its window actions.
shoot() { # NAME COMMAND ARGS...
  local name=$1
  shift
  # the picture's path, then what is wrong with the window's layout, if anything
  echo "$out/$name.png"
  "$vardel" "$1" "${project[@]}" --screenshot "$out/$name.png" "${@:2}" 2>&1 >/dev/null | grep '^Раскладка: ' || true
}
shoot info info --click bbClose
shoot object object --object 1 --click bbClose
shoot object-parts object --object 1 --click sbPage9 --click sbPartAdd --click bbCancel --click bbClose
shoot premises object --object 1 --click sbPage10 --set grFlats=0 --click sbFlatEdit --click bbClose --click bbClose
shoot plans plans --click bbClose
shoot customer info --click sbClientAdd --click bbCancel --click bbClose
shoot document info --click sbDocAdd --click bbDocument --click bbCancel --click bbCancel --click bbClose
shoot coordsys info --click sbCSSpr --click bbClose --click bbClose
# windows that their commands script themselves: the sheets' format, the extract viewer and its options
shoot papers papers --window 1
extract="$root/../shared/samples/extracts/kpt10_21_02_010107.xml"
if [ -f "$extract" ]; then shoot import import "$extract"; fi
# the signing window needs no project
echo "$out/sign.png"
"$vardel" sign --app "$work/app" --screenshot "$out/sign.png" --click bbClose 2>&1 >/dev/null | grep '^Раскладка: ' || true
# the desktop program with the sample building's map
echo "$out/gui.png"
"$vardel" gui "${project[@]}" --screenshot "$out/gui.png" >/dev/null
