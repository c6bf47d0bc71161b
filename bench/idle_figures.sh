# What a program costs while nobody touches it, for bench/startup.sh and
# bench/idle-wine.sh (sourced by both).

# CPU time of every thread of a process so far, in ms, and the number of
# times its threads were scheduled: "ms times".
cpu_use() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null |
        awk '{ns += $1; n += $3} END {printf "%.1f %d\n", ns / 1e6, n}'
}

# idle_figures PID WINDOW REPAINT_COUNTER: activates the window, leaves it
# alone for 15 s (past the caret's blink timeout), then prints
# "wakeups repaints cpu_ms" over the next 5 s.
idle_figures() {
    local c0 n0 c1 n1 repaints
    timeout 5 xdotool windowactivate --sync "$2" 2>/dev/null || true
    sleep 15
    read -r c0 n0 < <(cpu_use "$1")
    repaints=$("$3" "$2" 5)
    read -r c1 n1 < <(cpu_use "$1")
    echo "$((n1 - n0)) $repaints $(awk -v a="$c0" -v b="$c1" 'BEGIN {print b - a}')"
}
