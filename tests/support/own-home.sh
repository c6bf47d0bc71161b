#!/bin/sh
# Runs one test (the arguments) with a home of its own: HOME, the XDG folders
# and TMPDIR in a fresh temporary folder, removed when the test ends. Nothing a
# test or the libraries under it write there reaches the user's own home, menus
# or /tmp. What the test itself made in TMPDIR and left there fails it: every
# test removes what it makes.
set -u
base=$(mktemp -d "${TMPDIR:-/tmp}/velkor-test-XXXXXX") || exit 1
trap 'chmod -R u+rwx "$base" 2>/dev/null; rm -rf "$base"' EXIT
# For the leftovers check (leftovers.py): a folder of this run's, should the
# test be killed before the trap.
[ -z "${VELKOR_STARTED_LOG:-}" ] || echo "folder $base" >>"$VELKOR_STARTED_LOG"
mkdir "$base/home" "$base/tmp" "$base/run"
# Others may pass through to what a test hands them on purpose (a test that
# runs the program as nobody), but may list nothing.
chmod 711 "$base" "$base/tmp"
chmod 700 "$base/run"
export HOME="$base/home" TMPDIR="$base/tmp" XDG_RUNTIME_DIR="$base/run"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache"
"$@"
status=$?
left=$(ls -A "$base/tmp")
if [ -n "$left" ]; then
    printf 'own-home.sh: the test left these in its TMPDIR:\n%s\n' "$left" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
