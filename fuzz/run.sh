#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once, each on its seed
# corpus (fuzz/corpus/<target>/, never written) and on a working corpus in the build folder
# that keeps what the runs found. A target that breaks fails the run, with the end of its log
# and the input that broke it kept in <build>/findings/.
#   fuzz/run.sh BUILD SECONDS [TARGET...]
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(dib capability form manager scan-options compressed-page)
fi
mkdir -p "$build/findings" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/fuzz-$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz-${targets[$i]}: $(grep -Eo 'Done [0-9]+ runs' "$build/logs/${targets[$i]}.log" | tail -1 || true)"
  else
    failed=1
    echo "fuzz-${targets[$i]} FAILED; the end of $build/logs/${targets[$i]}.log:" >&2
    tail -n 40 "$build/logs/${targets[$i]}.log" >&2
  fi
done
exit $failed
