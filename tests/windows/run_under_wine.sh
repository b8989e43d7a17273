#!/usr/bin/env bash
# Runs a program of the Windows suite under Wine, in a 32-bit prefix of the build folder,
# on a virtual display.
#   run_under_wine.sh PREFIX --boot       makes the prefix (once) and starts the display
#   run_under_wine.sh PREFIX --stop       stops the display
#   run_under_wine.sh PREFIX PROGRAM ARG...
# The component's manager is the test manager beside the programs (twain_32=n) unless
# WINEDLLOVERRIDES says otherwise; Mono and Gecko are not wanted (mscoree, mshtml off).
# PICTAVO_WINE_SOURCE names a .ds to install as c:\windows\twain_32\sane.ds first.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-twain_32=n;mscoree,mshtml=}

case ${1:-} in
  --boot)
    mkdir -p "$prefix"
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot --init
      wineserver --wait
    fi
    if [ -f "$prefix/xvfb.pid" ] && kill -0 "$(cat "$prefix/xvfb.pid")" 2>/dev/null; then exit 0; fi
    exec 3> "$prefix/display.fd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$prefix/xvfb.log" 2>&1 &
    echo $! > "$prefix/xvfb.pid"
    for _ in $(seq 50); do
      [ -s "$prefix/display.fd" ] && break
      sleep 0.1
    done
    [ -s "$prefix/display.fd" ] || { echo "Xvfb did not start: $(cat "$prefix/xvfb.log")" >&2; exit 1; }
    echo ":$(head -n1 "$prefix/display.fd")" > "$prefix/display"
    ;;
  --stop)
    if [ -f "$prefix/xvfb.pid" ]; then kill "$(cat "$prefix/xvfb.pid")" 2>/dev/null || true; rm -f "$prefix/xvfb.pid"; fi
    wineserver --kill 2>/dev/null || true
    ;;
  *)
    [ -f "$prefix/display" ] || { echo "no display: run $0 $prefix --boot first" >&2; exit 1; }
    DISPLAY=$(cat "$prefix/display")
    export DISPLAY
    # A data source for Wine's own manager, which looks only at fixed paths.
    if [ -n "${PICTAVO_WINE_SOURCE:-}" ]; then
      mkdir -p "$prefix/drive_c/windows/twain_32"
      cp "$PICTAVO_WINE_SOURCE" "$prefix/drive_c/windows/twain_32/sane.ds"
    fi
    program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    shift
    cd "$(dirname "$program")"
    exec wine "$program" "$@"
    ;;
esac
