#!/usr/bin/env bash
# The number of compilers `make` runs at once when JOBS= is not given: one a core, but no more
# than the memory available now takes. A compiler of the sanitizer and test code takes up to
# about 0.6 GB; on a machine whose memory other work holds, as many compilers as cores would
# have the kernel kill them. Prints at least 1.
#   default-jobs.sh [MEMINFO]   MEMINFO: the meminfo file to read (default /proc/meminfo)
set -euo pipefail
meminfo="${1:-/proc/meminfo}"
per_compiler_kb=$((600 * 1024))

cores="$(nproc 2>/dev/null || echo 2)"
jobs="$cores"
available_kb="$(awk '/^MemAvailable:/ { print $2; exit }' "$meminfo" 2>/dev/null || true)"
if [[ "$available_kb" =~ ^[0-9]+$ ]]; then
  by_memory=$((available_kb / per_compiler_kb))
  if [ "$by_memory" -lt "$jobs" ]; then jobs="$by_memory"; fi
fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
echo "$jobs"
