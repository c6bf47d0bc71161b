#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test headless:
# the normal build first, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while so that a
# regression shows. Sweeps and long runs carry the label "long" and are left
# to `ctest --preset long` (see README.md). Last, the Windows program:
# cross-built, its suites and end-to-end test run under Wine, its packages made
# and the installer checked (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset dev
cmake --workflow --preset asan
scripts/fuzz.sh "${VELKOR_FUZZ_SECONDS:-30}"
scripts/build-windows.sh
