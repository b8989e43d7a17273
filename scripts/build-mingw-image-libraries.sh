#!/usr/bin/env bash
# Cross-builds libpng and libtiff for a mingw-w64 target, as static libraries, from Debian's
# own sources of the versions the Linux build uses (with Debian's patches), against Debian's
# zlib for mingw (libz-mingw-w64-dev). Debian has no mingw packages of these two libraries.
#   build-mingw-image-libraries.sh TOOLCHAIN_FILE PREFIX WORK_DIR STAMP
# Installs into PREFIX (include/, lib/, lib/cmake/); does nothing when PREFIX is complete
# (PREFIX/.complete holds STAMP, which the caller derives from this script).
# The sources come from the machine's own Debian archive (its apt sources, as deb-src).
set -euo pipefail
toolchain=$1 prefix=$2 work=$3 stamp_text=$4
stamp=$prefix/.complete
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ] && exit 0
rm -rf "$prefix" "$work/build"
triplet=$(sed -n 's/^set(PICTAVO_MINGW_TRIPLET \(.*\))$/\1/p' "$toolchain")
[ -n "$triplet" ] || { echo "no compiler in $toolchain" >&2; exit 1; }
mkdir -p "$work" "$prefix"
work=$(cd "$work" && pwd)

# Debian's source packages, by the machine's archives: each "deb" entry read as "deb-src".
sources=$work/apt/sources
if [ ! -d "$work/apt/lists" ]; then
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
  : > "$work/apt/sources.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types: *deb$/Types: deb-src/' "$f" > "$work/apt/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$work/apt/sources.list"
  fi
fi
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists" -o "DPkg::Lock::Timeout=600" -o "APT::Sandbox::User=root")
fetch() {  # fetch SOURCE_PACKAGE: unpacks it (with Debian's patches) into $work/src/SOURCE_PACKAGE
  local package=$1
  [ -d "$work/src/$package" ] && return 0
  mkdir -p "$work/download/$package"
  ( cd "$work/download/$package"
    [ -n "$(ls -- *.dsc 2>/dev/null)" ] || apt-get "${apt_options[@]}" -qq source --download-only "$package" )
  mkdir -p "$work/src" && rm -rf "$work/src/$package.partial"
  dpkg-source --no-check -x "$(ls "$work/download/$package"/*.dsc)" "$work/src/$package.partial" > /dev/null
  mv "$work/src/$package.partial" "$work/src/$package"
}
if [ ! -d "$work/src/libpng1.6" ] || [ ! -d "$work/src/tiff" ]; then
  apt-get "${apt_options[@]}" -qq update
fi
fetch libpng1.6
fetch tiff

zlib=(-DZLIB_INCLUDE_DIR=/usr/$triplet/include -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a)
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_INSTALL_PREFIX=$prefix
  -DCMAKE_PREFIX_PATH=$prefix -DBUILD_SHARED_LIBS=OFF)
jobs=${JOBS:-3}

cmake -S "$work/src/libpng1.6" -B "$work/build/libpng" "${common[@]}" "${zlib[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON > "$work/libpng.log"
cmake --build "$work/build/libpng" -j "$jobs" >> "$work/libpng.log"
cmake --install "$work/build/libpng" >> "$work/libpng.log"

# POSIX descriptors (the CRT's) rather than Win32 handles: the programs give TIFFFdOpen a
# descriptor of the stream they created.
cmake -S "$work/src/tiff" -B "$work/build/tiff" "${common[@]}" "${zlib[@]}" \
  -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
  -Dwin32-io=OFF \
  -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dwebp=OFF -Dzstd=OFF -Dlibdeflate=OFF \
  -Dzlib=ON -Dpixarlog=ON > "$work/tiff.log"
cmake --build "$work/build/tiff" -j "$jobs" >> "$work/tiff.log"
cmake --install "$work/build/tiff" >> "$work/tiff.log"
echo "$stamp_text" > "$stamp"
