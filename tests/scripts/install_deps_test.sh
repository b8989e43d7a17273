#!/usr/bin/env bash
# scripts/install-deps.sh against a package manager that is busy: a stand-in apt-get that
# fails as the real one does when another install holds the lock, unless it is told to wait.
# Every apt-get call must wait, and the packages found missing must be installed.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query: every package is installed except libtiff-dev.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for a in "$@"; do last="$a"; done
[ "$last" = libtiff-dev ] && exit 1
echo "install ok installed"
STUB
# apt-get: records its arguments; without a lock timeout it fails like apt-get on a held lock.
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$APT_LOG"
case " $* " in
  *" DPkg::Lock::Timeout="[0-9]*) exit 0 ;;
esac
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
exit 100
STUB
# sudo and id: run as a non-root user whose sudo simply runs the command.
printf '#!/usr/bin/env bash\n"$@"\n' > "$work/bin/sudo"
printf '#!/usr/bin/env bash\necho 1000\n' > "$work/bin/id"
chmod +x "$work/bin/"*

export APT_LOG="$work/apt.log"
if ! PATH="$work/bin:$PATH" bash "$script" 2> "$work/err"; then
  echo "install-deps failed while the lock was held:"; cat "$work/err"; exit 1
fi
calls=$(wc -l < "$APT_LOG")
[ "$calls" -eq 2 ] || { echo "expected update and install, got:"; cat "$APT_LOG"; exit 1; }
grep -q '^-o DPkg::Lock::Timeout=[0-9]* update' "$APT_LOG" || { echo "update does not wait:"; cat "$APT_LOG"; exit 1; }
grep -q 'install .*libtiff-dev$' "$APT_LOG" || { echo "the missing package was not installed:"; cat "$APT_LOG"; exit 1; }
echo "install-deps waits for the lock and installs what is missing"
