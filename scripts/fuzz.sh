#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan + UBSan) and runs
# each of them at the same time for the given number of seconds, starting
# from a copy of its committed seed corpus so that the tree stays as it is.
# Fails when any target finds something; the input that did it is kept in
# fuzz/artifacts/<target>/ (ignored by git) and the end of the target's log
# is printed.
#
#   scripts/fuzz.sh [seconds per target, default 30] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [[ "$seconds" -eq 0 ]]; then
    echo "usage: $0 [seconds per target] [target ...]" >&2
    exit 2
fi

if [[ ! -f build/fuzz/build.ninja ]]; then
    cmake --preset fuzz >/dev/null
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
    cmake --build --preset fuzz --target "${targets[@]}"
else
    # The list is fuzz/CMakeLists.txt's, written at configure time (the build
    # configures again first if that file changed).
    cmake --build --preset fuzz --target velkor_fuzzers
    mapfile -t targets <build/fuzz/fuzz/targets.txt
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-fuzz.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for target in "${targets[@]}"; do
    mkdir -p "$work/$target/corpus" "$work/$target/tmp" "fuzz/artifacts/$target"
    cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
    options=(
        -max_total_time="$seconds"
        -rss_limit_mb=2048
        -timeout=10
        -print_final_stats=1
        -artifact_prefix="fuzz/artifacts/$target/"
    )
    if [[ -f "fuzz/$target.dict" ]]; then
        options+=(-dict="fuzz/$target.dict")
    fi
    # The settings target writes its files under TMPDIR, which goes with $work.
    TMPDIR="$work/$target/tmp" "build/fuzz/fuzz/$target" "${options[@]}" \
        "$work/$target/corpus" >"$work/$target/log" 2>&1 &
    pids+=("$!")
done

failed=0
printf '%-22s %10s %12s %8s  %s\n' target seconds executions exec/s result
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    status=0
    wait "${pids[$i]}" || status=$?
    log="$work/$target/log"
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    if [[ $status -eq 0 ]]; then
        result=ok
    else
        result="FOUND (exit $status)"
        failed=1
    fi
    printf '%-22s %10s %12s %8s  %s\n' "$target" "$seconds" "${executions:-?}" "${rate:-?}" "$result"
    if [[ $status -ne 0 ]]; then
        grep -v '^#[0-9]' "$log" | tail -n 40 | sed 's/^/    /'
    fi
done
pids=()
exit "$failed"
