#!/usr/bin/env bash
# Regenerates main_window/code_page_932_table.cpp, the code page 932 table the
# key filter classifies characters with, from this platform's windows-31j
# codec (Qt with ICU, as Debian builds it). The table is committed so that
# builds without that codec (Qt for Windows has no ICU) classify the same.
#
#   scripts/generate-cp932-table.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-cp932.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config's flags are separate words
g++ -std=c++20 -fPIC -O1 scripts/cp932/generate_table.cpp -o "$work/generate" \
    $(pkg-config --cflags --libs Qt6Core)
"$work/generate" >"$work/table.cpp"
mv "$work/table.cpp" main_window/code_page_932_table.cpp
echo "main_window/code_page_932_table.cpp: $(grep -o '{0x' main_window/code_page_932_table.cpp | wc -l) entries"
