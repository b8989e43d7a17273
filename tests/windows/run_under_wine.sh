#!/usr/bin/env bash
# Runs a program of the Windows suite under Wine, in a prefix of the build folder, on a
# virtual display.
#   run_under_wine.sh PREFIX --boot       makes the prefix (once) and starts the display
#   run_under_wine.sh PREFIX --stop       stops the display
#   run_under_wine.sh PREFIX PROGRAM ARG...
# PICTAVO_WINE_ARCH: win32 (a 32-bit prefix, the default) or win64 (a 64-bit prefix, WoW64:
# 32-bit programs run in it too). WINEPATH names the folders of the product's DLLs for
# programs that do not live beside them. The program runs in its own folder, or in
# PICTAVO_WINE_CWD. Mono and Gecko are not wanted (mscoree, mshtml off).
# A data source and the manager to reach it through, installed before the program runs:
#   PICTAVO_WINE_SOURCE   the .ds
#   PICTAVO_WINE_MANAGER  "wine": Wine's own TWAIN_32.DLL, which loads only the fixed name
#                         sane.ds (no TWAINDSM.DLL installed, so the component falls back to it);
#                         "twaindsm": the TWAIN Working Group's TWAINDSM.DLL from
#                         PICTAVO_TWAINDSM_DIR (32/ and 64/), the .ds in twain_32\pictavo\ or
#                         twain_64\pictavo\ as the width of the program needs.
set -euo pipefail
prefix=$1
shift
arch=${PICTAVO_WINE_ARCH:-win32}
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Debian keeps the 64-bit loader off PATH.
loader=wine
[ "$arch" = win64 ] && loader=/usr/lib/wine/wine64

# Whether a PE file is a 64-bit one (its machine field is 0x8664).
is_64bit() {
  local pe
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  [ "$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')" = 8664 ]
}

install_source() {
  local windows=$prefix/drive_c/windows program=$1
  local sources=twain_32
  if is_64bit "$program"; then sources=twain_64; fi
  case ${PICTAVO_WINE_MANAGER:-} in
    wine)
      rm -f "$windows/system32/TWAINDSM.dll" "$windows/syswow64/TWAINDSM.dll"
      rm -rf "$windows/$sources/pictavo"
      mkdir -p "$windows/$sources"
      cp "$PICTAVO_WINE_SOURCE" "$windows/$sources/sane.ds"
      export WINEDLLOVERRIDES="twain_32=b;$WINEDLLOVERRIDES"
      ;;
    twaindsm)
      if [ "$arch" = win64 ]; then
        cp "$PICTAVO_TWAINDSM_DIR/64/TWAINDSM.dll" "$windows/system32/TWAINDSM.dll"
        cp "$PICTAVO_TWAINDSM_DIR/32/TWAINDSM.dll" "$windows/syswow64/TWAINDSM.dll"
      else
        cp "$PICTAVO_TWAINDSM_DIR/32/TWAINDSM.dll" "$windows/system32/TWAINDSM.dll"
      fi
      rm -f "$windows/$sources/sane.ds"
      mkdir -p "$windows/$sources/pictavo"
      cp "$PICTAVO_WINE_SOURCE" "$windows/$sources/pictavo/PictavoVirtualScanner.ds"
      ;;
    *) echo "PICTAVO_WINE_MANAGER must be wine or twaindsm" >&2; exit 2 ;;
  esac
}

case ${1:-} in
  --boot)
    mkdir -p "$prefix"
    if [ ! -f "$prefix/system.reg" ]; then
      "$loader" wineboot --init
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
    program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    shift
    if [ -n "${PICTAVO_WINE_SOURCE:-}" ]; then install_source "$program"; fi
    cd "${PICTAVO_WINE_CWD:-$(dirname "$program")}"
    if is_64bit "$program"; then exec /usr/lib/wine/wine64 "$program" "$@"; fi
    exec wine "$program" "$@"
    ;;
esac
