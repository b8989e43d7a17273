#!/usr/bin/env bash
# pictavo-scan.exe under Wine scans pages from the virtual scanner's .ds through Wine's own
# TWAIN_32.DLL into BMP files whose headers show the settings asked for.
#   scan_program_test.sh RUNNER PREFIX BIN_DIR WORK_DIR
set -euo pipefail
runner=$1 prefix=$2 bin=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
export WINEDLLOVERRIDES='twain_32=b;mscoree,mshtml=' PICTAVO_WINE_SOURCE=$bin/PictavoVirtualScanner.ds

fail() { echo "FAILED: $*" >&2; exit 1; }
# A little-endian field of a file: field FILE OFFSET BYTES
field() { od -An -t "u$3" -j "$2" -N "$3" "$1" | tr -d ' '; }

# Two grey pages at 100 dpi: 850 dots wide (a letter-wide bed), 8 bits, 3937 dots per metre.
"$runner" "$prefix" "$bin/pictavo-scan.exe" --source "Pictavo Virtual Scanner" --xres 100 --yres 100 \
  --pixel-type gray --count 2 --out "Z:$work/page-%d.bmp" 2> "$work/stderr" \
  || fail "pictavo-scan.exe exited with $?: $(cat "$work/stderr")"
for page in 1 2; do
  file=$work/page-$page.bmp
  [ -f "$file" ] || fail "page $page was not written"
  [ "$(head -c2 "$file")" = BM ] || fail "page $page is no BMP file"
  [ "$(field "$file" 18 4)" = 850 ] || fail "page $page is $(field "$file" 18 4) dots wide, not 850"
  [ "$(field "$file" 28 2)" = 8 ] || fail "page $page has $(field "$file" 28 2) bits per pixel, not 8"
  [ "$(field "$file" 38 4)" = 3937 ] || fail "page $page has $(field "$file" 38 4) dots per metre, not 3937"
done
[ ! -e "$work/page-3.bmp" ] || fail "more pages than asked for"

# A resolution the scanner refuses: the component's box goes to standard error instead of
# blocking the script, and the page comes at the scanner's own resolution.
"$runner" "$prefix" "$bin/pictavo-scan.exe" --source "Pictavo Virtual Scanner" --xres 40 \
  --out "Z:$work/refused-%d.bmp" 2> "$work/stderr-refused" \
  || fail "pictavo-scan.exe exited with $?: $(cat "$work/stderr-refused")"
grep -q "^TWAIN Error: Sorry, bad value" "$work/stderr-refused" || fail "no box on standard error: $(cat "$work/stderr-refused")"
[ "$(field "$work/refused-1.bmp" 18 4)" = 425 ] || fail "the refused page is not at the scanner's 50 dpi"
echo "pictavo-scan.exe: 2 passed, 0 failed"
