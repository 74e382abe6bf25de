#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs them.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]   run one target or all, each for SECONDS (default 60)
#   scripts/fuzz.sh --build                  only build the targets
#   TARVO_FUZZ_KEEP_GOING=1 scripts/fuzz.sh …  a long run: inputs run in a child process, and a
#                                            failure is kept and the run goes on
#   scripts/fuzz.sh --short TARGET           the short pass of the tests: the target's corpus, then
#                                            a few seconds of new inputs (TARVO_FUZZ_SHORT_SECONDS)
#
# A run starts from tests/fuzz/corpus/TARGET and keeps what it finds new in build-fuzz/corpus/TARGET.
# An input that crashes, leaks, trips a sanitizer or hangs lands in tests/fuzz/crashes/ with a
# .txt beside it that holds the command to reproduce it; the run then fails. Once mended, the input
# goes into tests/fuzz/corpus/TARGET, where every later run replays it.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="${TARVO_FUZZ_BUILD_DIR:-$top/build-fuzz}"
fuzz_dir="$top/tests/fuzz"
crash_dir="$fuzz_dir/crashes"
mapfile -t targets <"$fuzz_dir/targets.txt"

usage() {
  sed -n '5,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  echo "targets: ${targets[*]}" >&2
  exit 2
}

known_target() {
  local t
  for t in "${targets[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}

build() {
  if [ ! -f "$build_dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_FUZZ=ON
  fi
  cmake --build "$build_dir" --target "$@"
}

# Options every run shares: the dictionary where there is one, a limit for a hang and for memory,
# and the longest input each kind of file needs.
run_options() {
  local target=$1
  local options=(-timeout="${TARVO_FUZZ_TIMEOUT:-25}" -rss_limit_mb=2560 -print_final_stats=1)
  case "$target" in
    commands) options+=(-max_len=2048) ;;
    format) options+=(-max_len=1024) ;;
    library | jobs) options+=(-max_len=131072) ;;
    *) options+=(-max_len=16384) ;;
  esac
  [ -f "$fuzz_dir/dictionaries/$target.dict" ] && options+=("-dict=$fuzz_dir/dictionaries/$target.dict")
  if [ "${TARVO_FUZZ_KEEP_GOING:-0}" = 1 ]; then
    options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  printf '%s\n' "${options[@]}"
}

# Writes beside each new artifact of `target` the command that reproduces it (a slow input is
# only a note of libFuzzer's, not a failure).
note_reproducers() {
  local target=$1 artifact
  for artifact in "$crash_dir/$target"-*; do
    [ -f "$artifact" ] || continue
    case "$artifact" in *.txt | */"$target"-slow-unit-*) continue ;; esac
    [ -f "$artifact.txt" ] && continue
    printf '%s\n' "Reproduce with:" \
      "  $build_dir/bin/fuzz_$target $artifact" \
      "(scripts/fuzz.sh --build first when build-fuzz/ is missing)" >"$artifact.txt"
    echo "fuzz: $target failed on $artifact; reproduce with: $build_dir/bin/fuzz_$target $artifact" >&2
  done
}

# Runs `target` for `seconds` over `work` (new inputs land there) and its seed corpus.
run_target() {
  local target=$1 seconds=$2 work=$3
  mkdir -p "$work" "$crash_dir"
  local options
  mapfile -t options < <(run_options "$target")
  local status=0
  "$build_dir/bin/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$crash_dir/$target-" "$work" "$fuzz_dir/corpus/$target" || status=$?
  note_reproducers "$target"
  return $status
}

# The whole run is one function, read before it starts, so that editing this file does not
# disturb a run in progress.
main() {
  case "${1:-all}" in
    --build)
      build $(printf 'fuzz_%s ' "${targets[@]}")
      ;;
    --short)
      target=${2:-}
      known_target "$target" || usage
      # Without the fuzz build there is nothing to run: the test counts as skipped.
      [ -x "$build_dir/bin/fuzz_$target" ] || { echo "fuzz: no fuzz build in $build_dir" >&2; exit 77; }
      work=$(mktemp -d)
      trap 'rm -rf "$work"' EXIT
      # A busy test machine must not turn a slow input into a hang.
      TARVO_FUZZ_TIMEOUT=${TARVO_FUZZ_TIMEOUT:-120} run_target "$target" "${TARVO_FUZZ_SHORT_SECONDS:-5}" "$work"
      ;;
    -h|--help)
      usage
      ;;
    *)
      which=${1:-all}
      seconds=${2:-60}
      if [ "$which" = all ]; then
        chosen=("${targets[@]}")
      else
        known_target "$which" || usage
        chosen=("$which")
      fi
      build $(printf 'fuzz_%s ' "${chosen[@]}")
      failed=()
      for target in "${chosen[@]}"; do
        echo "=== fuzz_$target for $seconds s"
        run_target "$target" "$seconds" "$build_dir/corpus/$target" || failed+=("$target")
      done
      if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzz: failed: ${failed[*]} (see $crash_dir)" >&2
        exit 1
      fi
      ;;
  esac
}

main "$@"; exit $?
