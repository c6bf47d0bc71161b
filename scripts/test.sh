#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test headless:
# the normal build first, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while so that a
# regression shows. Sweeps and long runs carry the label "long" and are left
# to `ctest --preset long` (see README.md). Last, the Windows program:
# cross-built, its suites and end-to-end test run under Wine, its packages made
# and the installer checked (scripts/build-windows.sh).
#
# Every phase runs even when one before it failed; the end is one summary:
# each phase's counts, the skipped tests named, and `N passed, N failed`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything first, so that a missing package stops the run before it starts.
scripts/install-deps.sh build run test windows

results=build/test-results
rm -rf "$results"
mkdir -p "$results"
phases=()
# phase NAME KIND RESULT-FILE COMMAND...: runs one phase, remembers its status.
phase() {
    local name=$1 kind=$2 file=$3 status=0
    shift 3
    printf '\n== %s\n' "$name"
    "$@" || status=$?
    phases+=("$name=$kind:$file:$status")
}
linux() {
    cmake --preset "$1" && cmake --build --preset "$1" &&
        ctest --preset "$1" --output-junit "$PWD/$results/$1.xml"
}
fuzz() {
    scripts/fuzz.sh "${VELKOR_FUZZ_SECONDS:-30}" | tee "$results/fuzz.log"
    return "${PIPESTATUS[0]}"
}
phase "Linux" ctest "$results/dev.xml" linux dev
phase "Linux, ASan + UBSan" ctest "$results/asan.xml" linux asan
phase "fuzz targets" fuzz "$results/fuzz.log" fuzz
VELKOR_TEST_RESULTS=$PWD/$results phase "Windows, under Wine" ctest "$results/windows.xml" \
    scripts/build-windows.sh
# The installer check runs inside build-windows.sh: the phase above fails
# with it ("part").
phases+=("Windows installer=unittest:$results/installer.log:part")
python3 scripts/test-summary.py "${phases[@]}"
