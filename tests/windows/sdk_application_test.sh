#!/usr/bin/env bash
# The Windows build as an SDK: installs a build into a fresh tree as the README says, checks
# that the tree holds only what ships, builds the tests' own application against it each
# standard way (CMake's find_package and plain -l flags; the shared GCC runtime and -static)
# and runs each build under Wine from a folder holding just the application and what the
# README says to ship beside it: it starts, exceptions cross between it and our DLLs, and
# (with --scan) it scans a page through the manager the runner installs.
#   sdk_application_test.sh RUNNER PREFIX BUILD_DIR TOOLCHAIN_FILE WORK_DIR [--scan]
set -euo pipefail
runner=$1 prefix=$2 build=$3 toolchain=$4 work=$5 scan=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
sdk=$work/sdk
fail() { echo "FAILED: $*" >&2; exit 1; }
passed=0

cmake --install "$build" --prefix "$sdk" > "$work/install.log"
# What ships: the product's modules, the import libraries, headers, the CMake and pkg-config
# files; never a test's manager or program.
found=$(cd "$sdk" && find bin lib/twain_* -type f | sort | tr '\n' ' ')
expected="bin/PDPictavo.dll bin/PPictavo.dll bin/libpictavo-platform.dll bin/pictavo-designer.exe bin/pictavo-scan.exe"
case $found in
  "$expected lib/twain_32/PictavoVirtualScanner.ds "|"$expected lib/twain_64/PictavoVirtualScanner.ds ") ;;
  *) fail "the installed bin/ and lib/twain_*/ hold: $found" ;;
esac
for library in libPPictavo.a libpictavo-platform.a; do
  [ -f "$sdk/lib/$library" ] || fail "no import library lib/$library"
done
passed=$((passed + 1))

triplet=$(sed -n 's/^set(PICTAVO_MINGW_TRIPLET \(.*\))$/\1/p' "$toolchain")
[ -n "$triplet" ] || fail "no PICTAVO_MINGW_TRIPLET in $toolchain"
cxx=$triplet-g++-posix objdump=$triplet-objdump
imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'; }

# Each way: a folder with the program and what the README says to ship: PPictavo.dll and
# libpictavo-platform.dll and, for the shared runtime, the runtime's DLLs from the compiler.
variants=()
build_cmake() {  # build_cmake NAME LINKER_FLAGS
  cmake -S "$here/sdk_application" -B "$work/$1-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DCMAKE_PREFIX_PATH=$sdk" "-DCMAKE_EXE_LINKER_FLAGS=$2" > "$work/$1.log" \
    || fail "$1: configuring failed: $(cat "$work/$1.log")"
  cmake --build "$work/$1-build" >> "$work/$1.log" || fail "$1: building failed: $(tail -20 "$work/$1.log")"
  mkdir -p "$work/$1" && cp "$work/$1-build/sdk-application.exe" "$work/$1/"
  variants+=("$1")
}
build_flags() {  # build_flags NAME FLAGS...
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$cxx" -std=c++20 -O2 "$here/sdk_application/main.cpp" "-I$sdk/include" "-L$sdk/lib" -lPPictavo -lpictavo-platform \
    "$@" -o "$work/$name/sdk-application.exe" > "$work/$name.log" 2>&1 || fail "$name: $(cat "$work/$name.log")"
  variants+=("$name")
}
build_cmake cmake-shared-runtime ""
build_cmake cmake-static-runtime "-static"
build_flags flags-shared-runtime
build_flags flags-static-runtime -static

for variant in "${variants[@]}"; do
  dir=$work/$variant
  cp "$sdk/bin/PPictavo.dll" "$sdk/bin/libpictavo-platform.dll" "$dir/"
  runtime=$(imports "$dir/sdk-application.exe" | grep -E '^(libgcc_s_|libstdc\+\+|libwinpthread)' || true)
  case $variant in
    *-shared-runtime)
      [ -n "$runtime" ] || fail "$variant does not use the shared GCC runtime"
      for dll in $runtime libwinpthread-1.dll; do
        file=$("$cxx" -print-file-name="$dll")
        [ -f "$file" ] || fail "$variant: the compiler has no $dll"
        cp "$file" "$dir/"
      done
      ;;
    *) [ -z "$runtime" ] || fail "$variant needs the shared runtime: $runtime" ;;
  esac
  # Nothing of the build folders on the path: the folder alone must do.
  if ! env -u WINEPATH "$runner" "$prefix" "$dir/sdk-application.exe" $scan > "$dir/out" 2> "$dir/err"; then
    fail "$variant exited with $?: $(cat "$dir/out" "$dir/err")"
  fi
  grep -q "^reverse: thrown by the application" "$dir/out" || fail "$variant: $(cat "$dir/out" "$dir/err")"
  if [ -n "$scan" ]; then
    grep -q "^scanned: " "$dir/out" || fail "$variant: $(cat "$dir/out" "$dir/err")"
  fi
  grep -q "^forward: .*not a name" "$dir/out" || fail "$variant: $(cat "$dir/out" "$dir/err")"
  if [ -n "$scan" ]; then
    [ "$(head -c2 "$dir/page.bmp" 2>/dev/null)" = BM ] || fail "$variant scanned no page: $(cat "$dir/out" "$dir/err")"
  fi
  passed=$((passed + 1))
done
echo "sdk-application: $passed passed, 0 failed"
