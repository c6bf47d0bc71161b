#!/usr/bin/env bash
# Saves of this version and of an earlier one into one settings file at the
# same time, as during an upgrade with an older instance still open. Four
# processes, each saving one key of its own over and over (two of each
# version, turn about), count the lost updates: a value a process saved that
# is gone again before its next save (bench/settings_saver.cpp). Prints one
# line per run: the versions, the saves made, lost updates and failed saves
# (a save gives up after waiting 2 s for the lock), in all and of the first
# version's processes + the second's.
#
#   bench/settings_versions.sh [saves in all, default 60000] [earlier commit,
#       default b9d8cce] [this version: a commit, or a build folder of this
#       tree, default build/release]
#
# Versions up to b9d8cce lock with QLockFile on the same "<file>.lock". An
# earlier commit is checked out into a temporary worktree, and only its
# settings library and the saver (this tree's source) are built there. The
# same run with one version only (both commits the same) is the baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-60000}
earlier=${2:-b9d8cce}
this=${3:-build/release}
per_process=$((total / 4))

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-versions.XXXXXX")"
# The worktrees are added in command substitutions, whose variables do not
# come back: found by name instead.
cleanup() {
    for tree in "$work"/src-*; do
        [[ -d $tree ]] && git worktree remove --force "$tree" >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The saver built against the settings library of a commit; prints its path.
saver_of_commit() {
    local commit="$1" tree="$work/src-$1" build="$work/build-$1"
    if [[ ! -x "$build/velkor_settings_saver" ]]; then
        git worktree add --detach --quiet "$tree" "$commit"
        cat >>"$tree/CMakeLists.txt" <<CMAKE
add_executable(velkor_settings_saver "$PWD/bench/settings_saver.cpp")
target_link_libraries(velkor_settings_saver PRIVATE velkor_settings)
set_target_properties(velkor_settings_saver PROPERTIES RUNTIME_OUTPUT_DIRECTORY "$build")
CMAKE
        cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            >"$work/configure-$commit.log"
        cmake --build "$build" --target velkor_settings_saver -j6 >"$work/build-$commit.log"
    fi
    echo "$build/velkor_settings_saver"
}

saver_of() {
    if [[ -d "$1" ]]; then
        cmake --build "$1" --target velkor_settings_saver -j6 >/dev/null
        echo "$1/bench/velkor_settings_saver"
    else
        saver_of_commit "$(git rev-parse --short "$1")"
    fi
}

old_saver="$(saver_of "$earlier")"
new_saver="$(saver_of "$this")"

# run NAME SAVER_A SAVER_B: Tp and Henhou saved by A, Lf and Shosho by B.
run() {
    local name="$1" a="$2" b="$3" folder="$work/run-$1"
    mkdir -p "$folder"
    local file="$folder/Velkor.conf" pids=() key saver
    local -A by_key=([Tp]="$a" [Lf]="$b" [Henhou]="$a" [Shosho]="$b")
    for key in Tp Lf Henhou Shosho; do
        saver="${by_key[$key]}"
        "$saver" "$file" "$key" "$per_process" >"$folder/$key.out" &
        pids+=("$!")
    done
    for pid in "${pids[@]}"; do
        wait "$pid"
    done
    # Totals, then the failed saves of A's processes and of B's.
    local lost=0 failed=0 failed_a=0 failed_b=0 l f
    for key in Tp Lf Henhou Shosho; do
        read -r _ l _ f <"$folder/$key.out"
        lost=$((lost + l))
        failed=$((failed + f))
        if [[ $key == Tp || $key == Henhou ]]; then
            failed_a=$((failed_a + f))
        else
            failed_b=$((failed_b + f))
        fi
    done
    printf '%-26s %8d saves %6d lost %6d failed (%d + %d)\n' "$name" $((per_process * 4)) \
        "$lost" "$failed" "$failed_a" "$failed_b"
}

run "earlier only" "$old_saver" "$old_saver"
run "this version only" "$new_saver" "$new_saver"
run "earlier and this together" "$old_saver" "$new_saver"
