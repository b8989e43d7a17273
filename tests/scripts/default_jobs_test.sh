#!/usr/bin/env bash
# scripts/default-jobs.sh, with stand-ins for nproc and /proc/meminfo: one compiler a core, no
# more than 0.6 GB of available memory each, at least one; and the Makefile's JOBS= overrides it.
set -euo pipefail
script="$1"
makefile_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
export PATH="$work/bin:$PATH"

failures=0
expect() {  # cores, available kB ("" for a meminfo without the line), expected jobs
  printf '#!/usr/bin/env bash\necho %s\n' "$1" > "$work/bin/nproc"
  chmod +x "$work/bin/nproc"
  if [ -n "$2" ]; then
    printf 'MemTotal:       99999999 kB\nMemFree:          100000 kB\nMemAvailable:   %s kB\n' "$2" > "$work/meminfo"
  else
    printf 'MemTotal:       99999999 kB\n' > "$work/meminfo"
  fi
  local got
  got="$("$script" "$work/meminfo")"
  if [ "$got" != "$3" ]; then
    echo "FAIL: $1 cores, ${2:-no} kB available: $got jobs, expected $3" >&2
    failures=$((failures + 1))
  fi
}
expect 15 $((64 * 1024 * 1024)) 15        # memory enough for every core
expect 15 $((4 * 1024 * 1024)) 6          # 4 GB: 6 compilers of 0.6 GB
expect 15 $((600 * 1024 - 1)) 1           # less than one compiler's worth: still one
expect 4 "" 4                             # no MemAvailable: the cores decide

# The Makefile takes the script's answer, and JOBS= over it. A make this test runs under
# (make test JOBS=3) passes its own variables on: they are not this make's.
unset MAKEFLAGS MAKELEVEL MFLAGS JOBS
printf '#!/usr/bin/env bash\necho 15\n' > "$work/bin/nproc"
chmod +x "$work/bin/nproc"
default="$(cd "$makefile_dir" && ./scripts/default-jobs.sh)"
if ! make -s -n -C "$makefile_dir" build BUILD="$work/b" | grep -q -- "--build $work/b -j $default\$"; then
  echo "FAIL: make build does not run $default jobs by default" >&2
  failures=$((failures + 1))
fi
if ! make -s -n -C "$makefile_dir" build BUILD="$work/b" JOBS=2 | grep -q -- "--build $work/b -j 2\$"; then
  echo "FAIL: JOBS=2 is not the number of jobs" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
