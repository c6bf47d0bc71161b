#!/usr/bin/env bash
# Start-up benchmark. Starts Velkor and two yardsticks one after another,
# round after round, under a private Xvfb with openbox:
#   - same_widgets: Velkor's window (widgets, captions, menus, geometry) with
#     none of its logic, the floor Velkor's own start-up is held to;
#   - minimal: one caption, one line edit and one button, the floor of Qt.
# For each program it prints medians and the spread (first to third quartile)
# of
#   - time from exec to the window mapped and painted (ms),
#   - resident, proportional and private memory 2 s later, and the peak (KiB),
#   - while idle with its window active, as a user leaves it, in the 5 s
#     from 15 s after the window was activated (past the caret's blink
#     timeout, 10 s where the desktop sets none): wakeups (times any thread
#     was scheduled), repaints (the X server's damage reports) and CPU used
#     (ms, every thread), in the first VELKOR_BENCH_IDLE_ROUNDS rounds
#     (default 5; the caret blinks only in the active window, so the programs
#     wait their turn one after another),
# then Velkor's ratios to both yardsticks: the ratio of the medians, and the
# median of the ratios within a round (less moved by the load drifting
# between rounds). Within a round each program is started alone, in an order
# that turns from round to round; the memory of a round's programs is read
# at one moment while all of them run, so the other processes sharing their
# libraries are the same for each. Compare ratios within one
# run only: on a shared machine whole runs move by more than the differences
# measured here.
#
# Usage: bench/startup.sh [rounds, default 20] [build dir] [NAME=PROGRAM ...]
# Each NAME=PROGRAM (a program whose window is named "Velkor", such as an
# earlier build kept for comparison) joins every round and gets ratios too.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
idle_rounds=${VELKOR_BENCH_IDLE_ROUNDS:-5}
build=${2:-build/release}
shift $(($# < 2 ? $# : 2))
scripts/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then cmake --preset release >/dev/null; fi
cmake --build "$build" --target velkor velkor_minimal_window velkor_same_widgets_window \
    velkor_first_paint velkor_repaint_count >/dev/null

# name, window title, program
names=(velkor same_widgets minimal)
titles=(Velkor Velkor Minimal)
programs=("$build/velkor" "$build/bench/velkor_same_widgets_window" "$build/bench/velkor_minimal_window")
for extra in "$@"; do
    names+=("${extra%%=*}"); titles+=(Velkor); programs+=("${extra#*=}")
done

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
results=$(mktemp -d)
export XDG_CONFIG_HOME=$config
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$config" "$results" "$XDG_RUNTIME_DIR"' EXIT
sleep 1

# shellcheck source=bench/idle_figures.sh
. bench/idle_figures.sh
memory() { # pid -> "rss_kib pss_kib private_kib peak_kib"
    awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2}
         END {printf "%s %s %s ", r, p, u}' "/proc/$1/smaps_rollup"
    awk '/^VmHWM:/ {print $2}' "/proc/$1/status"
}

# Waits up to 10 s for a process to end. The programs are not the shell's
# children, so there is nothing to wait for: a zombie counts as ended.
ended() {
    for _ in $(seq 200); do
        local state
        state=$(ps -o stat= -p "$1") || return 0
        [[ $state == Z* ]] && return 0
        sleep 0.05
    done
}

declare -A pid=() paint=() window=() used=()
for ((i = 0; i < runs; i++)); do
    count=${#names[@]}
    for ((k = 0; k < count; k++)); do
        p=$(((i + k) % count))
        # first_paint leaves the program running with its stdout: a $(...)
        # here would wait for the program to end, so the figures go through
        # a file.
        LC_ALL=$locale "$build/bench/velkor_first_paint" "${titles[p]}" -- "${programs[p]}" \
            >"$results/paint"
        read -r paint[$p] pid[$p] window[$p] <"$results/paint"
    done
    sleep 2
    for p in "${!names[@]}"; do
        used[$p]=$(memory "${pid[$p]}")
    done
    for p in "${!names[@]}"; do
        echo "${paint[$p]} ${used[$p]}" >>"$results/${names[p]}"
        ((i < idle_rounds)) || continue
        idle_figures "${pid[$p]}" "${window[$p]}" "$build/bench/velkor_repaint_count" \
            >>"$results/${names[p]}.idle"
    done
    for p in "${!names[@]}"; do
        kill "${pid[$p]}"
        ended "${pid[$p]}"
    done
    printf '.' >&2
done
echo >&2

# quartiles of one column of a program's rows: "median q1 q3"
quartiles() {
    cut -d' ' -f"$2" "$results/$1" | sort -g | awk '
        function at(p,  i, f) { i = 1 + (NR - 1) * p; f = int(i); return a[f] + (i - f) * (a[f + 1] - a[f]) }
        {a[NR] = $1} END {a[NR + 1] = a[NR]; printf "%g %g %g\n", at(0.5), at(0.25), at(0.75)}'
}
# median over the rounds of program a's figure divided by program b's
paired_ratio() {
    paste -d' ' <(cut -d' ' -f"$3" "$results/$1") <(cut -d' ' -f"$3" "$results/$2") |
        awk '$2 > 0 {print $1 / $2}' | sort -g |
        awk '{a[NR] = $1} END {if (NR == 0) print "-"; else printf "%.3f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.3f", a / b; else print "-"}'; }

echo "$runs rounds; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# report FILE_SUFFIX "metric names"...: one block per column of the results
report() {
    local suffix=$1 col=0
    shift
    for metric in "$@"; do
        col=$((col + 1))
        echo
        echo "$metric: median [q1 - q3]"
        declare -A median=()
        for name in "${names[@]}"; do
            read -r m q1 q3 < <(quartiles "$name$suffix" "$col")
            median[$name]=$m
            printf '  %-16s %10s  [%s - %s]\n' "$name" "$m" "$q1" "$q3"
        done
        for name in "${names[@]}"; do
            [ "$name" = same_widgets ] || [ "$name" = minimal ] && continue
            for base in same_widgets minimal; do
                printf '  %s / %s: ratio of medians %s, median ratio per round %s\n' "$name" "$base" \
                    "$(ratio "${median[$name]}" "${median[$base]}")" \
                    "$(paired_ratio "$name$suffix" "$base$suffix" "$col")"
            done
        done
        unset median
    done
}
report "" "first paint (ms)" "RSS after 2 s (KiB)" "PSS after 2 s (KiB)" \
    "private after 2 s (KiB)" "peak RSS (KiB)"
if ((idle_rounds > 0)); then
    echo
    echo "Idle with the window active, 15 s to 20 s after its activation ($((idle_rounds < runs ? idle_rounds : runs)) rounds):"
    report .idle "wakeups in 5 s" "repaints in 5 s" "CPU in 5 s (ms)"
fi
