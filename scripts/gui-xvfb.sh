#!/usr/bin/env bash
# The desktop program on a virtual X screen (Xvfb), as on a desktop: lays down an application folder and
# the sample building, saves a picture of `vardel gui` drawn through the X server, then runs it for a few
# seconds and checks that it was still up, showing its window, when it was ended.
#   scripts/gui-xvfb.sh [PICTURE]
# Needs VARDEL_BIN (a built vardel) or builds it; xvfb-run comes with scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
picture=$(realpath -m "${1:-$root/build/screens/gui-xvfb.png}")
vardel=$(scripts/built-vardel.sh)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$picture")"
"$vardel" setup-app "$work/app" >/dev/null
"$vardel" sample-project --app "$work/app" --folder "$work/project" --kind building >/dev/null

# the X server's own platform, not the offscreen one a test environment may have set
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1600x1000x24" "$vardel" gui --app "$work/app" --project "$work/project" \
  --screenshot "$picture"
echo "$picture"
# On a screen the program runs until the user closes it: here `timeout` ends it (status 124) after a while.
set +e
xvfb-run -a -s "-screen 0 1600x1000x24" timeout 5 "$vardel" gui --app "$work/app" --project "$work/project"
status=$?
set -e
if [ "$status" -ne 124 ]; then
  echo "gui-xvfb: vardel gui ended by itself with status $status instead of running until it was ended" >&2
  exit 1
fi
echo "vardel gui ran on the virtual screen until it was ended"
