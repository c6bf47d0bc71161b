#!/usr/bin/env bash
# Start-up benchmark: runs Velkor and a minimal Qt Widgets window alternately
# under a private Xvfb with openbox and prints medians and ratios of
#   - time from exec to the window mapped and painted (ms),
#   - resident and proportional memory 2 s later, and the peak (KiB),
#   - CPU used while idle for the next 5 s (ms).
# Usage: bench/startup.sh [runs per program, default 20] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${2:-build/release}
scripts/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then cmake --preset release >/dev/null; fi
cmake --build "$build" --target velkor velkor_minimal_window velkor_first_paint >/dev/null

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -u "$fd" display
export XDG_RUNTIME_DIR=$(mktemp -d) DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# Given to the programs only: the shell itself has no such glibc locale here.
locale=${LC_ALL:-ja_JP.UTF-8}
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$config"' EXIT
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{print ($14 + $15) * 1000 / t}' "/proc/$1/stat"; }
measure() { # name, window title, program -> "paint_ms rss_kib pss_kib peak_kib idle_cpu_ms"
    local out pid paint rss pss peak c0 c1
    # first_paint leaves the program running with its stdout: a $(...) here
    # would wait for the program to end, so the figures go through a file.
    LC_ALL=$locale "$build/bench/velkor_first_paint" "$2" -- "$3" >"$paint_file"
    out=$(cat "$paint_file")
    paint=${out% *}; pid=${out#* }
    sleep 2
    rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    c0=$(cpu_ms "$pid"); sleep 5; c1=$(cpu_ms "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$paint $rss $pss $peak $(awk -v a="$c0" -v b="$c1" 'BEGIN {print b - a}')"
}

velkor_file=$(mktemp); minimal_file=$(mktemp); paint_file=$(mktemp)
for ((i = 1; i <= runs; i++)); do
    measure velkor Velkor "$build/velkor" >>"$velkor_file"
    measure minimal Minimal "$build/bench/velkor_minimal_window" >>"$minimal_file"
    printf '.' >&2
done
echo >&2

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
printf '%-22s %12s %12s %8s\n' "median of $runs runs" velkor minimal ratio
names=("first paint (ms)" "RSS after 2 s (KiB)" "PSS after 2 s (KiB)" "peak RSS (KiB)" "idle CPU 5 s (ms)")
for col in 1 2 3 4 5; do
    v=$(cut -d' ' -f$col "$velkor_file" | median)
    m=$(cut -d' ' -f$col "$minimal_file" | median)
    printf '%-22s %12s %12s %8s\n' "${names[col - 1]}" "$v" "$m" \
        "$(awk -v a="$v" -v b="$m" 'BEGIN {if (b > 0) printf "%.3f", a / b; else print "-"}')"
done
rm -f "$velkor_file" "$minimal_file" "$paint_file"
