#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ one after another.
#   scripts/fuzz.sh TARGET SECONDS              TARGET: extract, sql, mapbasic, xml, cms or all
#   scripts/fuzz.sh --no-build TARGET SECONDS   the build folder as it is (CTest runs the targets so)
# Configures build-fuzz/ with clang and VARDEL_FUZZ=ON when it is not configured yet, builds the
# target, and runs it for SECONDS over its seeds (fuzz/seeds/TARGET; the registry extracts of
# ../shared/samples/extracts too for extract and xml, read where they lie) and its own corpus in
# build-fuzz/corpus/TARGET, which keeps what each run found for the next. Prints the executions
# run and the coverage reached. A crash, a sanitizer report, a timeout or a leak leaves its input in
# build-fuzz/findings/TARGET/ and its report in build-fuzz/logs/TARGET.log, and the script exits 1.
# VARDEL_FUZZ_BUILD names another build folder, VARDEL_SHARED another shared folder.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(extract sql mapbasic xml cms)
build="${VARDEL_FUZZ_BUILD:-build-fuzz}"
shared="${VARDEL_SHARED:-../shared}"

usage() {
  local names="${targets[*]}"
  echo "usage: scripts/fuzz.sh [--no-build] ${names// /|}|all SECONDS" >&2
  exit 2
}

build_first=1
if [ "${1:-}" = "--no-build" ]; then
  build_first=0
  shift
fi
[ $# -eq 2 ] || usage
[[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage
seconds="$2"
if [ "$1" = all ]; then
  chosen=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $1 "* ]] || usage
  chosen=("$1")
fi

# What each target is given besides its seeds: the longest input (a registry extract runs to a
# megabyte, the texts stay short), how long one input may take, and the dictionary of its words.
limits() {
  case "$1" in
    extract) echo "-max_len=1048576 -timeout=60" ;;
    xml) echo "-max_len=1048576 -timeout=10" ;;
    sql | mapbasic) echo "-max_len=4096 -timeout=10" ;;
    cms) echo "-max_len=16384 -timeout=10" ;;
  esac
}

if [ "$build_first" -eq 1 ]; then
  scripts/setup.sh
  if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DVARDEL_FUZZ=ON -DVARDEL_WITH_QT=OFF "${launcher[@]}"
  fi
  cmake --build "$build" -j "$(nproc)" --target "${chosen[@]/#/fuzz_}"
fi

# The last value of `key` ("cov:", "ft:", "corp:") in the progress lines of a log.
last_value() {
  grep -o "$1 [0-9/a-zA-Z]*" "$2" | tail -n 1 | cut -d' ' -f2
}

run() {
  local target="$1"
  local program="$build/bin/fuzz_$target"
  local corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  # Everything the target writes, its own folders and those of the code it runs, goes here.
  local scratch="$build/tmp/$target"
  [ -x "$program" ] || { echo "fuzz $target: $program is not built" >&2; return 1; }
  rm -rf "$scratch"
  mkdir -p "$corpus" "$findings" "$scratch" "$(dirname "$log")"

  local seeds=("fuzz/seeds/$target")
  if [ "$target" = extract ] || [ "$target" = xml ]; then
    if [ -d "$shared/samples/extracts" ]; then
      seeds+=("$shared/samples/extracts")
    else
      echo "fuzz $target: $shared/samples/extracts is absent, the registry extracts are not among the seeds"
    fi
  fi
  local options
  read -r -a options <<<"$(limits "$target")"
  [ -f "fuzz/$target.dict" ] && options+=("-dict=fuzz/$target.dict")

  echo "fuzz $target: $seconds s over ${seeds[*]} and $corpus"
  local status=0
  TMPDIR="$(realpath "$scratch")" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$(realpath tests/lsan.supp):print_suppressions=0" \
    "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?

  local runs
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | cut -d' ' -f2 || true)"
  echo "fuzz $target: ${runs:-?} executions, coverage $(last_value cov: "$log") edges," \
    "$(last_value ft: "$log") features, corpus $(last_value corp: "$log") (inputs/size)"
  if [ "$status" -ne 0 ]; then
    grep -A 30 -E '^==[0-9]+==ERROR|runtime error|^==[0-9]+== ERROR: libFuzzer' "$log" | head -n 40 >&2 || true
    echo "fuzz $target: FAILED (status $status): input in $findings/, report in $log" >&2
    return 1
  fi
  rm -rf "$scratch"
}

failed=0
for target in "${chosen[@]}"; do
  run "$target" || failed=1
done
exit "$failed"
