#!/usr/bin/env bash
# The main job on a fresh machine: installs what the build needs, builds, lays down an application
# folder and a sample project, and exports the project's technical-plan package.
#   scripts/demo.sh [building|flats|construction|complex] [WORK_DIR]
# The package is written under WORK_DIR (default demo/ in the repository); the exit status is 0 when
# the package validated against the published schema and everything was written.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
kind=${1:-building}
work=$(realpath -m "${2:-$root/demo}")

scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vardel vardel-sign >/dev/null
vardel="$root/build/bin/vardel"

mkdir -p "$work"
app="$work/app"
"$vardel" setup-app "$app" >/dev/null
# The published schemas are not shipped with the module: take them from the shared folder beside
# the repository when the application folder has none.
if [ ! -f "$app/Схемы/TP_v07/TP_v07.xsd" ] && [ -d "$root/../shared/schemas/TP_v07" ]; then
  ln -sfn "$(realpath "$root/../shared/schemas/TP_v07")" "$app/Схемы/TP_v07"
fi

project="$work/project-$kind-$(date +%Y%m%d-%H%M%S)"
"$vardel" sample-project --app "$app" --folder "$project" --kind "$kind" >/dev/null
echo "Проект: $project"
if package=$("$vardel" tp-xml --app "$app" --project "$project" --out "$work" --folder); then
  echo "Пакет: $package"
  echo "Пакет прошел проверку по схеме TP_v07."
else
  status=$?
  echo "Пакет: ${package:-не создан}"
  echo "Экспорт выполнен с ошибками (сообщения выше)."
  exit "$status"
fi
