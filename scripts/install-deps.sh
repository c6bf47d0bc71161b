#!/usr/bin/env bash
# Installs the Debian 12 packages of the named groups that are missing, and
# does nothing when they are all present:
#
#   scripts/install-deps.sh build run          what scripts/run.sh needs
#   scripts/install-deps.sh build run test     what the Linux tests add
#   scripts/install-deps.sh build windows      the Windows build adds these
#   scripts/install-deps.sh packaging          the by-hand packaging scripts
#   scripts/install-deps.sh                    every group but packaging
#   scripts/install-deps.sh --list GROUP...    prints the groups' packages
#
# The one list of the project's packages, by purpose. As root it installs
# them; as another user through sudo, when sudo can ask (a terminal) or need
# not ask; otherwise it stops at once, says what to install as root, and
# fails. It never waits for an answer nobody can give.
set -euo pipefail

# Building Velkor (the release program alone; its tests are in "test").
group_build=(
    cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
    # the session manager's connection: libICE, found through libX11's CMake module
    libx11-dev libice-dev
)
# Running it: a Japanese font so the captions are not boxes, Qt's own texts
# in Japanese, and Qt's Wayland plugin for a Wayland desktop (which Debian's
# Qt recommends).
group_run=(fonts-noto-cjk qt6-translations-l10n qt6-wayland)
# The tests, the benchmarks and the fuzz targets, on Linux.
group_test=(
    python3
    # the tests' session manager (libSM); the start-up bench's first-paint
    # timer, told of each paint by the Damage extension
    libsm-dev libxdamage-dev
    # a real X server, a window manager, screenshots, X tools
    xvfb xauth openbox xdotool xclip x11-utils imagemagick
    # the start on Wayland alone: a compositor that needs no screen
    weston
    # the exact rationals the calculation tests and the fuzz target compare against
    libgmp-dev
    # accessibility tests: a session bus, the AT-SPI registry and its Python client
    dbus at-spi2-core gir1.2-atspi-2.0 python3-pyatspi
    # input method tests: mozc, the Japanese input method, on ibus and on fcitx5
    # (whose IBus frontend serves Qt's ibus plugin too)
    ibus ibus-mozc fcitx5 fcitx5-mozc
    # fuzzing (libFuzzer) and formatting
    clang libclang-rt-14-dev clang-format
    # install checks: desktop entry and metainfo validators, library search paths (readelf)
    desktop-file-utils appstream binutils
)
# The Windows build (scripts/build-windows.sh): the cross compiler (POSIX
# threads) and resource compiler, Wine to run its programs and tests, NSIS
# for the installer, Debian's source tools for the cross Qt and GMP (whose
# source version libgmp-dev's names).
group_windows=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
    dpkg-dev xz-utils m4 libgmp-dev
)
# Tools only the by-hand scripts need (render-icons.sh, check-deb-in-chroot.sh).
group_packaging=(librsvg2-bin lintian debootstrap)

die() { printf 'install-deps.sh: %s\n' "$*" >&2; exit 1; }

list_only=0
if [ "${1:-}" = --list ]; then
    list_only=1
    shift
fi
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build run test windows)
packages=()
for group in "${groups[@]}"; do
    case $group in
        build | run | test | windows | packaging) ;;
        *) die "no group \"$group\" (build, run, test, windows, packaging)" ;;
    esac
    list="group_${group}[@]"
    packages+=("${!list}")
done

if [ "$list_only" = 1 ]; then
    printf '%s\n' "${packages[@]}" | sort -u
    exit 0
fi
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

source "$(dirname "$0")/as-root.sh"
install_command="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
if ! find_root_prefix; then
    {
        echo "install-deps.sh: these Debian packages are missing (${#missing[@]}):"
        echo "${missing[*]}" | fold -s -w 72 | sed 's/^/    /'
        echo "and $no_root_reason."
        echo "Install them as root (or run this script once as root), then run it again:"
        echo "    su -c '$install_command'"
    } >&2
    exit 1
fi
echo "Installing (${#missing[@]}): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
