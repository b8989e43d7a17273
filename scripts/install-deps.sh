#!/usr/bin/env bash
# Installs the Debian packages that building and testing Pictavo needs, and only those that are missing.
# Nothing is downloaded from anywhere but the machine's Debian archive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libtiff-dev libjpeg62-turbo-dev libqpdf-dev
  qpdf poppler-utils
  libsane-dev libsane1 sane-utils
  g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
  clang libclang-rt-dev
  wine wine32:i386 wine64 xvfb
  groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# The Windows suite runs under 32-bit Wine, whose packages are of the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
# Another install running at the same time holds the package manager's locks: wait for it
# (up to INSTALL_DEPS_LOCK_WAIT seconds, 10 minutes by default) instead of failing at once.
lock_wait=(-o "DPkg::Lock::Timeout=${INSTALL_DEPS_LOCK_WAIT:-600}")
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -qq
# env, not a prefix assignment: sudo would drop the variable.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
