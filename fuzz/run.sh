#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder for the given number of seconds.
# New inputs go to a scratch corpus inside the build folder; the committed seeds
# in fuzz/corpus/<target>/ are only read. Crash inputs land in <build>/artifacts.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <fuzz build folder> <seconds per target>" >&2
  exit 2
fi
build=$1
seconds=$2
seeds="$(cd "$(dirname "$0")" && pwd)/corpus"

shopt -s nullglob
targets=("$build"/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  scratch="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$build/$name.log"
  mkdir -p "$scratch" "$artifacts"
  # The two file readers get inputs long enough for a key nested deep enough
  # to overflow the parser's stack (tens of thousands of levels); the others
  # keep libFuzzer's default.
  options=()
  case $name in
    app_config|ui_settings) options=(-max_len=131072) ;;
  esac
  printf 'fuzz: %-12s %ss ... ' "$name" "$seconds"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
       -artifact_prefix="$artifacts/" "$scratch" "$seeds/$name" >"$log" 2>&1; then
    grep -m1 -o 'DONE.*' "$log" || echo "done"
  else
    echo "FAILED (log: $log)"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failing targets: ${failed[*]}" >&2
  exit 1
fi
