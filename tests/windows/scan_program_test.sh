#!/usr/bin/env bash
# pictavo-scan.exe under Wine scans pages from the virtual scanner's .ds through the manager the
# runner installs (PICTAVO_WINE_MANAGER, PICTAVO_WINE_SOURCE: tests/windows/CMakeLists.txt) into
# BMP, PNG and TIFF files whose headers show the settings asked for.
#   scan_program_test.sh RUNNER PREFIX BIN_DIR WORK_DIR BROKEN_MANAGER
# BROKEN_MANAGER: a TWAINDSM.dll that refuses every call (the tests' forwarding manager with
# nothing registered), for the listing that fails.
set -euo pipefail
runner=$1 prefix=$2 bin=$3 work=$4 broken_manager=$5
rm -rf "$work" && mkdir -p "$work"
passed=0

fail() { echo "FAILED: $*" >&2; exit 1; }
# A field of a file, little-endian: field FILE OFFSET BYTES; big-endian: field_be FILE OFFSET BYTES
field() { od -An -t "u$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
field_be() { echo $((16#$(od -An -t x1 -j "$2" -N "$3" "$1" | tr -d ' \n'))); }
scan() {  # scan NAME ARG...: pictavo-scan.exe from the virtual scanner, its errors in $work/NAME.err
  local name=$1
  shift
  "$runner" "$prefix" "$bin/pictavo-scan.exe" --source "Pictavo Virtual Scanner" "$@" 2> "$work/$name.err" \
    || fail "pictavo-scan.exe $* exited with $?: $(cat "$work/$name.err")"
}

# The sources the manager lists; its exit code says whether the list is whole.
"$runner" "$prefix" "$bin/pictavo-scan.exe" --list > "$work/list" 2> "$work/list.err" \
  || fail "pictavo-scan.exe --list exited with $?: $(cat "$work/list.err")"
grep -q "Pictavo Virtual Scanner" "$work/list" || fail "the virtual scanner is not listed: $(cat "$work/list")"
passed=$((passed + 1))

# A manager that refuses to list: the program says so and fails, instead of an empty list.
mkdir -p "$work/broken"
cp "$bin/pictavo-scan.exe" "$broken_manager" "$work/broken/"
if "$runner" "$prefix" "$work/broken/pictavo-scan.exe" --list > "$work/broken/list" 2> "$work/broken/list.err"; then
  fail "--list through a manager that refuses everything exited 0: $(cat "$work/broken/list")"
fi
grep -q "the manager could not list its sources" "$work/broken/list.err" || fail "no error told: $(cat "$work/broken/list.err")"
[ ! -s "$work/broken/list" ] || fail "a list was printed: $(cat "$work/broken/list")"
passed=$((passed + 1))

# Two grey pages at 100 dpi: 850 dots wide (a letter-wide bed), 8 bits, 3937 dots per metre.
scan bmp --xres 100 --yres 100 --pixel-type gray --count 2 --out "Z:$work/page-%d.bmp"
for page in 1 2; do
  file=$work/page-$page.bmp
  [ -f "$file" ] || fail "page $page was not written"
  [ "$(head -c2 "$file")" = BM ] || fail "page $page is no BMP file"
  [ "$(field "$file" 18 4)" = 850 ] || fail "page $page is $(field "$file" 18 4) dots wide, not 850"
  [ "$(field "$file" 28 2)" = 8 ] || fail "page $page has $(field "$file" 28 2) bits per pixel, not 8"
  [ "$(field "$file" 38 4)" = 3937 ] || fail "page $page has $(field "$file" 38 4) dots per metre, not 3937"
done
[ ! -e "$work/page-3.bmp" ] || fail "more pages than asked for"
passed=$((passed + 1))

# A colour page as PNG, by the default name (scan-%d.png in the current folder): 425 dots wide
# at 50 dpi, 8-bit RGB (colour type 2), and its resolution in a pHYs chunk (1969 dots per metre).
PICTAVO_WINE_CWD=$work scan png --xres 50 --yres 50 --pixel-type rgb --count 1
file=$work/scan-1.png
[ -f "$file" ] || fail "no scan-1.png by default: $(cat "$work/png.err")"
[ "$(od -An -t x1 -N 8 "$file" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "scan-1.png is no PNG file"
[ "$(field_be "$file" 16 4)" = 425 ] || fail "the PNG page is $(field_be "$file" 16 4) dots wide, not 425"
[ "$(field_be "$file" 24 1)" = 8 ] && [ "$(field_be "$file" 25 1)" = 2 ] || fail "the PNG page is not 8-bit RGB"
phys=$(grep -obUa pHYs "$file" | head -n1 | cut -d: -f1)
[ -n "$phys" ] || fail "the PNG page has no resolution (pHYs)"
[ "$(field_be "$file" $((phys + 4)) 4)" = 1969 ] || fail "the PNG page has $(field_be "$file" $((phys + 4)) 4) dots per metre, not 1969"
passed=$((passed + 1))

# Three black-and-white pages into one TIFF file: three directories, each 850 dots wide and
# compressed (CCITT Group 4: compression 4).
scan tiff --xres 100 --yres 100 --pixel-type bw --count 3 --out "Z:$work/pages.tif"
file=$work/pages.tif
[ -f "$file" ] || fail "pages.tif was not written"
[ "$(head -c4 "$file" | od -An -t x1 | tr -d ' \n')" = 49492a00 ] || fail "pages.tif is no little-endian TIFF file"
pages=0 ifd=$(field "$file" 4 4)
while [ "$ifd" != 0 ] && [ $pages -lt 10 ]; do
  pages=$((pages + 1))
  entries=$(field "$file" "$ifd" 2)
  width='' compression=''
  for ((i = 0; i < entries; i++)); do
    entry=$((ifd + 2 + 12 * i))
    case $(field "$file" $entry 2) in
      256) if [ "$(field "$file" $((entry + 2)) 2)" = 3 ]; then width=$(field "$file" $((entry + 8)) 2); else width=$(field "$file" $((entry + 8)) 4); fi ;;
      259) compression=$(field "$file" $((entry + 8)) 2) ;;
    esac
  done
  [ "$width" = 850 ] || fail "TIFF page $pages is $width dots wide, not 850"
  [ "$compression" = 4 ] || fail "TIFF page $pages has compression $compression, not CCITT Group 4 (4)"
  ifd=$(field "$file" $((ifd + 2 + 12 * entries)) 4)
done
[ $pages = 3 ] || fail "pages.tif holds $pages pages, not 3"
passed=$((passed + 1))

# File transfers: the scanner's .ds writes each page itself (under a temporary name, then
# renamed), the very bytes of the native page written as received; an older file of the name
# is replaced and nothing else is left.
scan native --xres 100 --yres 100 --pixel-type gray --count 1 --transfer native --raw --out "Z:$work/native-%d.bmp"
echo "an older page" > "$work/file-1.bmp"
scan file --xres 100 --yres 100 --pixel-type gray --count 1 --transfer file --out "Z:$work/file-%d.bmp"
grep -q "page 1 -> " "$work/file.err" || fail "the page did not come by file transfer: $(cat "$work/file.err")"
cmp -s "$work/file-1.bmp" "$work/native-1.bmp" || fail "the file transfer's BMP differs from the native page's"
ls "$work" | grep -q '\.part' && fail "a temporary file was left: $(ls "$work")"
passed=$((passed + 1))

# A resolution the scanner refuses: the component's box goes to standard error instead of
# blocking the script, and the page comes at the scanner's own resolution.
scan refused --xres 40 --out "Z:$work/refused-%d.bmp"
grep -q "^TWAIN Error: Sorry, bad value" "$work/refused.err" || fail "no box on standard error: $(cat "$work/refused.err")"
[ "$(field "$work/refused-1.bmp" 18 4)" = 425 ] || fail "the refused page is not at the scanner's 50 dpi"
passed=$((passed + 1))

# PDF and JPEG need libraries this build has none of: refused before anything is scanned.
for name in batch.pdf page.jpg; do
  status=0
  "$runner" "$prefix" "$bin/pictavo-scan.exe" --out "Z:$work/$name" 2> "$work/stderr-$name" || status=$?
  [ "$status" = 2 ] || fail "--out $name exited with $status, not 2"
  grep -q "this build writes no" "$work/stderr-$name" || fail "--out $name: $(cat "$work/stderr-$name")"
  [ ! -e "$work/$name" ] || fail "$name was written"
done
passed=$((passed + 1))

echo "pictavo-scan.exe: $passed passed, 0 failed"
