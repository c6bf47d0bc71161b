#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test headless:
# the normal build first, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset dev
cmake --workflow --preset asan
