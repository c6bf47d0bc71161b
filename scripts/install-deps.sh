#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Velkor
# need. Does nothing when they are all present.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
    # the session manager's connection (libICE), and the tests' session manager (libSM)
    libice-dev libsm-dev
    # the start-up bench's first-paint timer: told of each paint by the Damage extension
    libxdamage-dev
    # run: a Japanese font so the captions are not boxes; Qt's own texts in Japanese
    fonts-noto-cjk qt6-translations-l10n
    # tests: a real X server, a window manager, screenshots, X tools
    xvfb xauth openbox xdotool xclip x11-utils imagemagick python3
    # the start on Wayland alone: a compositor that needs no screen (weston's
    # headless backend) and Qt's Wayland plugin, which the package recommends
    weston qt6-wayland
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
    # the Windows build (scripts/build-windows.sh): the cross compiler (POSIX
    # threads) and resource compiler, Wine to run its programs and tests, NSIS
    # for the installer, Debian's source tools for the cross Qt and GMP
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
    dpkg-dev xz-utils m4
)
# Tools only the by-hand scripts need (render-icons.sh, check-deb-in-chroot.sh):
# scripts/install-deps.sh --packaging
if [ "${1:-}" = "--packaging" ]; then
    packages+=(librsvg2-bin lintian debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
