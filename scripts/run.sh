#!/usr/bin/env bash
# Installs what building and running Velkor need (and nothing the tests
# need), builds the optimised program alone and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
cmake --preset app >/dev/null
cmake --build --preset app
exec build/app/velkor "$@"
