#!/usr/bin/env bash
# Checks that the README's test command passes for a newcomer, by hand (not
# in CI: it needs root and takes two whole test runs, the second with a cross
# Qt of its own). This checkout's HEAD is cloned afresh and scripts/test.sh
# runs in the clone:
#   1. as root, in a folder only root may enter (mode 700, as mktemp makes it,
#      and as root's home is);
#   2. as a normal user (CHECK_USER, default velkor-check, made with useradd
#      when missing), in that user's home. The user needs no sudo when every
#      package is installed already, as the first run leaves it.
# Each run's output goes to a log in a folder that is kept (printed at the
# start); the summary gives each run's status and time. KEEP=1 keeps the
# clones too.
set -euo pipefail
cd "$(dirname "$0")/.."
user=${CHECK_USER:-velkor-check}

die() { printf 'check-fresh-clone.sh: %s\n' "$*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (it makes a user and runs as both)"

# A bundle of HEAD that the other user can read, wherever this checkout is.
share=$(mktemp -d /tmp/velkor-fresh-XXXXXX)
chmod 755 "$share"
git bundle create "$share/head.bundle" HEAD 2>/dev/null
chmod 644 "$share/head.bundle"
private=$(mktemp -d /tmp/velkor-private-XXXXXX)
logs=$(mktemp -d /tmp/velkor-fresh-logs-XXXXXX)
echo "logs in $logs"
cleanup() {
    if [ "${KEEP:-0}" != 1 ]; then
        rm -rf "$share" "$private"
        if id "$user" >/dev/null 2>&1; then
            rm -rf "$(getent passwd "$user" | cut -d: -f6)/velkor"
        fi
    fi
}
trap cleanup EXIT

status=0
summary=()
timed() {
    local name=$1 log=$2 start rc
    shift 2
    start=$(date +%s)
    printf '== %s: %s (log %s)\n' "$(date +%H:%M:%S)" "$name" "$log"
    if "$@" >"$log" 2>&1; then rc=0; else rc=$?; status=1; fi
    summary+=("$name: status $rc in $(($(date +%s) - start)) s")
    tail -n 3 "$log"
}

[ "$(stat -c %a "$private")" = 700 ] || die "$private is not mode 700"
git -c advice.detachedHead=false clone -q "$share/head.bundle" "$private/velkor"
timed "root, clone in a mode-700 folder" "$logs/root.log" "$private/velkor/scripts/test.sh"

if ! id "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/bash "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/velkor"
as_user() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}
as_user git -c advice.detachedHead=false clone -q "$share/head.bundle" "$home/velkor"
timed "$user, clone in its home" "$logs/$user.log" as_user "$home/velkor/scripts/test.sh"
if [ "${KEEP:-0}" = 1 ]; then
    echo "clones kept: $private/velkor $home/velkor"
fi

printf '%s\n' "${summary[@]}"
exit "$status"
