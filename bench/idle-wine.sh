#!/usr/bin/env bash
# Idle cost of the Windows build under Wine. Unpacks the build's portable
# ZIP (the package users run, with its windowsvista style) and starts
# velkor.exe under a private Xvfb with openbox, in a Wine prefix of its own,
# as the package ships it and with Qt's fusion and windows styles, and the
# build's same-widgets floor (Velkor's widgets without its logic) beside it
# with the shipped style, round after round. For each it prints medians and ranges, over the 5 s from
# 15 s after its window was activated (past the caret's blink timeout, 10 s
# where Windows sets none) with the window left active, of
#   - wakeups (times any thread of velkor.exe was scheduled),
#   - repaints (the X server's damage reports for the window),
#   - CPU used (ms, every thread of velkor.exe; wineserver not counted).
#
# Usage: bench/idle-wine.sh [rounds, default 3] [Windows build dir, default
#        build/windows] [NAME=ZIP ...]
# Each NAME=ZIP (the portable ZIP of an earlier build) joins every round with
# the style it ships. The Linux build's X helpers come from build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
runs=${1:-3}
windows=${2:-build/windows}
shift $(($# < 2 ? $# : 2))
helpers=build/release
if [ ! -f "$helpers/build.ninja" ]; then cmake --preset release >/dev/null; fi
cmake --build "$helpers" --target velkor_first_paint velkor_repaint_count >/dev/null
zip=$(ls "$windows"/Velkor-*-win64.zip)

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime WINEPREFIX=$work/prefix
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() {
    tests/windows/wine.sh end 2>/dev/null || true
    kill ${wm:-} ${xvfb:-} 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip" -d "$work/shipped"
shipped=$(find "$work/shipped" -name velkor.exe -print -quit)
floor=$(dirname "$shipped")/velkor_same_widgets_window.exe
cp "$windows/bench/velkor_same_widgets_window.exe" "$floor"
# name, program, arguments
names=(shipped fusion windows same_widgets)
exes=("$shipped" "$shipped" "$shipped" "$floor")
arguments=("" "-style fusion" "-style windows" "")
for extra in "$@"; do
    unzip -q "${extra#*=}" -d "$work/${extra%%=*}"
    names+=("${extra%%=*}")
    exes+=("$(find "$work/${extra%%=*}" -name velkor.exe -print -quit)")
    arguments+=("")
done

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -u "$fd" display
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
VELKOR_WINE_GRAPHICS=x11 tests/windows/wine-prefix.sh
sleep 1

# shellcheck source=bench/idle_figures.sh
. bench/idle_figures.sh

for ((i = 0; i < runs; i++)); do
    for p in "${!names[@]}"; do
        # shellcheck disable=SC2086 # the arguments are words
        LC_ALL=ja_JP.UTF-8 "$helpers/bench/velkor_first_paint" Velkor -- \
            "$here/tests/windows/wine.sh" wine "${exes[p]}" ${arguments[p]} >"$work/paint"
        read -r _ pid window <"$work/paint"
        sleep 2
        idle_figures "$pid" "$window" "$helpers/bench/velkor_repaint_count" \
            >>"$work/${names[p]}.idle"
        kill "$pid" 2>/dev/null || true
        tests/windows/wine.sh wineserver -w
        printf '.' >&2
    done
done
echo >&2

quartiles() { # file column -> "median min max"
    cut -d' ' -f"$2" "$1" | sort -g | awk '
        {a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
                          printf "%g [%g - %g]\n", m, a[1], a[NR]}'
}
echo "$runs rounds under $(tests/windows/wine.sh wine --version 2>/dev/null || echo Wine);" \
    "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
col=0
for metric in "wakeups in 5 s" "repaints in 5 s" "CPU in 5 s (ms)"; do
    col=$((col + 1))
    echo
    echo "$metric: median [min - max]"
    for p in "${!names[@]}"; do
        printf '  %-16s %s\n' "${names[p]}${arguments[p]:+ (${arguments[p]})}" \
            "$(quartiles "$work/${names[p]}.idle" "$col")"
    done
done
