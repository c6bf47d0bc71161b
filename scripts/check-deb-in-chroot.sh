#!/usr/bin/env bash
# Checks the Debian package on a clean Debian 12 system, by hand (not in CI;
# it needs root, a network mirror and a few minutes):
#   1. builds a Release velkor_<version>_<arch>.deb with Debian's hardening flags
#      and runs lintian on it;
#   2. makes a fresh bookworm chroot with debootstrap;
#   3. installs the package there with apt-get install ./velkor_*.deb;
#   4. starts velkor under Xvfb, presses F1 and checks that the help window
#      opens (and no "エラー" box about a missing help file), then ends it
#      with Ctrl+E and checks that it is gone;
#   5. purges the package and checks that none of its files is left.
# Environment: CHROOT (default /var/tmp/velkor-chroot), MIRROR (default the
# Debian mirror), KEEP_CHROOT=1 to keep the chroot afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$source_dir/build/deb-check
chroot_dir=${CHROOT:-/var/tmp/velkor-chroot}
mirror=${MIRROR:-http://deb.debian.org/debian}

say() { printf '\n== %s\n' "$*"; }
die() { printf 'check-deb-in-chroot.sh: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap and chroot need it)"
for tool in cmake ninja debootstrap dpkg-deb dpkg-buildflags lintian; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh packaging installs it)"
done

say "Building the package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
rm -f "$build_dir"/velkor_*.deb
cmake --build "$build_dir" --target package
debs=("$build_dir"/velkor_*.deb)
[ -f "${debs[0]}" ] || die "no package was built"
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --info "$deb"

say "lintian"
# Errors and warnings fail the check; informational tags are only shown.
lintian --info --display-info "$deb" | grep -v '^N:' || true
if lintian --fail-on error,warning "$deb" >/dev/null; then
    echo "lintian: no errors or warnings"
else
    die "lintian reports errors or warnings"
fi

cleanup() {
    for mount in dev/pts proc; do
        if mountpoint -q "$chroot_dir/$mount" 2>/dev/null; then
            umount -l "$chroot_dir/$mount" || true
        fi
    done
    if [ "${KEEP_CHROOT:-0}" != 1 ]; then
        rm -rf --one-file-system "$chroot_dir"
    fi
}
trap cleanup EXIT

say "Making a fresh Debian 12 chroot in $chroot_dir"
rm -rf --one-file-system "$chroot_dir"
debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$build_dir/debootstrap.log" 2>&1 \
    || { tail -20 "$build_dir/debootstrap.log"; die "debootstrap failed"; }
mount -t proc proc "$chroot_dir/proc"
mkdir -p "$chroot_dir/dev/pts"
mount -t devpts devpts "$chroot_dir/dev/pts"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
in_chroot() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

say "Installing the package"
cp "$deb" "$chroot_dir/tmp/"
package_file=/tmp/$(basename "$deb")
in_chroot apt-get update -qq
# Without recommends, so that the dependencies alone are shown to be enough.
in_chroot apt-get install -y -qq --no-install-recommends "$package_file"
# Only to drive the check: an X server and a tool to press F1.
in_chroot apt-get install -y -qq --no-install-recommends xvfb xauth xdotool
in_chroot dpkg -s velkor | grep -E '^(Status|Version|Depends|Recommends):'
in_chroot test -x /usr/bin/velkor || die "velkor is not installed as /usr/bin/velkor"

say "Starting velkor under Xvfb"
cat >"$chroot_dir/tmp/run-velkor.sh" <<'SCRIPT'
#!/bin/sh
# Runs inside the chroot, under xvfb-run.
set -u
export XDG_CONFIG_HOME=/tmp/velkor-config XDG_RUNTIME_DIR=/tmp/velkor-runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
velkor >/tmp/velkor.log 2>&1 &
pid=$!
main=""
for _ in $(seq 50); do
    main=$(xdotool search --name '^Velkor$' 2>/dev/null | head -n1)
    [ -n "$main" ] && break
    sleep 0.2
done
if [ -z "$main" ]; then
    echo "the main window did not appear"; cat /tmp/velkor.log; kill "$pid" 2>/dev/null; exit 1
fi
echo "main window: $main"
# No window manager runs, so focus the window directly before the key.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --window "$main" F1
help=""
for _ in $(seq 25); do
    help=$(xdotool search --name 'ヘルプ' 2>/dev/null | head -n1)
    [ -n "$help" ] && break
    if xdotool search --name '^エラー$' >/dev/null 2>&1; then
        echo "an error box opened instead of the help window"; kill "$pid"; exit 1
    fi
    sleep 0.2
done
status=0
if [ -n "$help" ]; then
    echo "help window: $(xdotool getwindowname "$help")"
else
    echo "the help window did not appear"; status=1
fi
# End it the way a user does (Ctrl+E, the Exit item); it must be gone soon.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --window "$main" ctrl+e
ended=0
for _ in $(seq 50); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.2
done
if [ "$ended" -eq 0 ]; then
    kill "$pid" 2>/dev/null; sleep 2
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null; fi
    echo "velkor did not end within 10 s of Ctrl+E"
    [ "$status" -eq 0 ] && status=2
fi
wait "$pid" 2>/dev/null
cat /tmp/velkor.log
exit "$status"
SCRIPT
chmod +x "$chroot_dir/tmp/run-velkor.sh"
hung_at_exit=0
run_status=0
in_chroot xvfb-run -a -s '-screen 0 1280x1024x24' /tmp/run-velkor.sh || run_status=$?
case "$run_status" in
    0) ;;
    2) hung_at_exit=1 ;; # still check the removal, report it at the end
    *) die "velkor did not start or did not find its help" ;;
esac

say "Removing the package"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./#/#p' | grep -v '/$')
in_chroot apt-get purge -y -qq velkor
if in_chroot dpkg -s velkor >/dev/null 2>&1; then
    die "dpkg still knows velkor after the purge"
fi
left=0
for file in $files; do
    if [ -e "$chroot_dir$file" ]; then
        echo "left behind: $file"; left=1
    fi
done
for dir in /usr/share/velkor /usr/share/doc/velkor; do
    if [ -e "$chroot_dir$dir" ]; then
        echo "left behind: $dir"; left=1
    fi
done
[ "$left" -eq 0 ] || die "the purge left files behind"
echo "nothing of velkor is left"

[ "$hung_at_exit" -eq 0 ] || die "installs, finds its help and removes cleanly, but did not end on Ctrl+E"
say "The package installs, runs, finds its help and removes cleanly"
