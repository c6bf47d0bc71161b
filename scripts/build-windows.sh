#!/usr/bin/env bash
# Builds Velkor for 64-bit Windows with Debian's mingw-w64, runs its tests
# under Wine and makes the portable ZIP and the installer (scripts/install-deps.sh
# installs the compiler, Wine and NSIS first, and what the tests under Wine
# need unless --no-test):
#
#   scripts/build-windows.sh           # Qt (once), Velkor, tests, packages
#   scripts/build-windows.sh --qt-only # only the cross Qt
#   scripts/build-windows.sh --no-test # Qt, Velkor and packages
#
# The cross Qt is Debian's own qtbase source (the same version as the host Qt,
# whose moc, rcc and uic it uses), built once per machine into the folder that
# cmake/windows_cache.cmake names (${XDG_CACHE_HOME:-~/.cache}/velkor/
# qt-6.4.2-mingw-r<recipe>, VELKOR_WINDOWS_QT to override) and rebuilt only
# when that folder is missing or was made from another source version. GMP,
# which only the tests use, is built the same way into .../velkor/gmp-mingw
# (VELKOR_WINDOWS_GMP). Both are built from Debian's source packages: when apt
# has no deb-src entry yet, the script adds one, and says so first.
# VELKOR_JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=all
case "${1:-}" in
    --qt-only) mode=qt ;;
    --no-test) mode=no-test ;;
    "") ;;
    *) echo "usage: $0 [--qt-only|--no-test]" >&2; exit 2 ;;
esac

# As many jobs as cores this process may use, six at most on a shared machine.
cores=$(nproc)
jobs=${VELKOR_JOBS:-$((cores < 6 ? cores : 6))}

source scripts/as-root.sh
export DEBIAN_FRONTEND=noninteractive

log() { printf '== %s: %s\n' "$(date +%H:%M:%S)" "$*"; }

# The cross Qt's and GMP's folders and the Qt recipe's number, from the one
# file that names them; empty while cmake is not installed yet.
qt_prefix= gmp_prefix= qt_recipe=
read_cache_folders() {
    command -v cmake >/dev/null || return 0
    { read -r qt_prefix; read -r gmp_prefix; read -r qt_recipe; } \
        < <(cmake -P cmake/windows_cache.cmake)
}

# What each folder's stamp says when it holds a build of the installed source
# version with today's recipe; empty while that package is not installed.
qt_stamp() {
    local version
    version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null) || return 0
    echo "qt6-base $version recipe $qt_recipe"
}
gmp_stamp() {
    local version
    version=$(dpkg-query -W -f='${source:Version}' libgmp-dev 2>/dev/null) || return 0
    echo "gmp $version recipe 1"
}
# is_current <folder> <stamp file> <wanted stamp>
is_current() {
    [ -n "$1" ] && [ -n "$3" ] && [ -f "$1/$2" ] && [ "$(cat "$1/$2")" = "$3" ]
}

# apt-get source needs a deb-src entry; Debian's images ship only deb ones.
# The entry names the archive the machine already uses for its packages.
ensure_deb_src() {
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then
        return
    fi
    local uri
    uri=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
          awk '{print $2}' | grep -v security | head -n1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null |
              awk '{print $2}' | grep -v security | head -n1 || true)
    fi
    uri=${uri:-http://deb.debian.org/debian}
    if ! find_root_prefix; then
        {
            echo "build-windows.sh: the cross Qt and GMP are built from Debian's sources, and apt"
            echo "has no deb-src entry; $no_root_reason. As root, add one:"
            echo "    printf 'Types: deb-src\\nURIs: $uri\\nSuites: bookworm bookworm-updates\\nComponents: main\\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\\n' >/etc/apt/sources.list.d/velkor-src.sources && apt-get update"
            echo "then run this again."
        } >&2
        exit 1
    fi
    log "adding an apt source, for the qt6-base and gmp sources the cross build needs:" \
        "/etc/apt/sources.list.d/velkor-src.sources (deb-src $uri bookworm bookworm-updates main)"
    "${as_root[@]}" tee /etc/apt/sources.list.d/velkor-src.sources >/dev/null <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${as_root[@]}" apt-get update -qq
}

# The qtbase source version the host Qt was built from: the cross Qt must be
# the same version, as it runs the host's code generators.
host_qt_version() {
    dpkg-query -W -f='${source:Version}' qt6-base-dev
}

build_qt() {
    local version stamp_want
    version=$(host_qt_version)
    stamp_want=$(qt_stamp)
    if is_current "$qt_prefix" velkor-qt-source "$stamp_want"; then
        log "cross Qt in $qt_prefix is current ($stamp_want)"
        return
    fi
    ensure_deb_src
    local work=$qt_prefix.work
    rm -rf "$work" "$qt_prefix"
    mkdir -p "$work"
    log "fetching qt6-base $version source"
    # --download-only: dpkg-source unpacks it below, as the unprivileged
    # sandbox user apt prefers cannot write into the cache.
    (cd "$work" && apt-get source -qq --download-only "qt6-base=$version" 2>&1 |
        grep -v 'unsandboxed' || true)
    local dsc
    dsc=$(ls "$work"/qt6-base_*.dsc)
    # --no-check: apt checked every file against the archive's signed index
    # already; the maintainer's own signature on the .dsc could only be
    # checked against debian-keyring, which is not worth installing for it.
    dpkg-source -q --no-check -x "$dsc" "$work/qtbase" >/dev/null
    # The toolchain goes into the prefix so the cache does not depend on the
    # checkout that built it.
    mkdir -p "$qt_prefix"
    cp cmake/mingw-w64-x86_64.cmake "$qt_prefix/velkor-toolchain.cmake"
    cp cmake/windows_cache.cmake "$qt_prefix/"
    log "configuring the cross Qt"
    mkdir "$work/tmp"
    # Only what Velkor ships and its tests use: Core, Gui, Widgets and Test,
    # with the bundled third-party libraries (no mingw builds of the system
    # ones exist here). Of the plugins: the windows platform and the
    # windowsvista style (shipped) and the offscreen platform (the suites;
    # it draws with FreeType and Fusion); minimal comes with them. No image
    # format plugins: the icons are PNG, which Gui reads itself. No Direct2D
    # platform, no widgets, dialogs or text formats the program never makes.
    # Debian's tarball has no src/3rdparty/wintab, hence no tablet events.
    # A change here raises the recipe in cmake/windows_cache.cmake.
    TMPDIR=$work/tmp VELKOR_WINDOWS_QT=$qt_prefix nice cmake -G Ninja -S "$work/qtbase" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/velkor-toolchain.cmake" \
        -DVELKOR_WINDOWS_QT="$qt_prefix" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_GENERATE_SBOM=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_freetype=ON \
        -DFEATURE_system_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_glib=OFF -DFEATURE_icu=OFF -DFEATURE_sql_sqlite=OFF \
        -DFEATURE_direct2d1_1=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF \
        -DFEATURE_movie=OFF -DFEATURE_pdf=OFF -DFEATURE_systemtrayicon=OFF \
        -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF \
        -DFEATURE_textodfwriter=OFF -DFEATURE_syntaxhighlighter=OFF \
        -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_wizard=OFF \
        -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF \
        -DFEATURE_lcdnumber=OFF -DFEATURE_fontcombobox=OFF -DFEATURE_keysequenceedit=OFF \
        -DFEATURE_commandlinkbutton=OFF -DFEATURE_toolbox=OFF -DFEATURE_splashscreen=OFF \
        -DFEATURE_listwidget=OFF -DFEATURE_treewidget=OFF -DFEATURE_tablewidget=OFF \
        -DFEATURE_columnview=OFF -DFEATURE_undoview=OFF -DFEATURE_datawidgetmapper=OFF \
        -DFEATURE_filedialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF \
        -DFEATURE_progressdialog=OFF -DFEATURE_errormessage=OFF \
        >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log"; exit 1; }
    log "building the cross Qt (-j$jobs)"
    TMPDIR=$work/tmp nice cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
        { tail -n 60 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >"$work/install.log" 2>&1 ||
        { tail -n 30 "$work/install.log"; exit 1; }
    echo "$stamp_want" >"$qt_prefix/velkor-qt-source"
    rm -rf "$work"
    log "cross Qt installed in $qt_prefix ($(du -sh "$qt_prefix" | cut -f1))"
}

# GMP for the test suites' exact oracle (never shipped): Debian has no mingw
# build of it, so it is cross-built from Debian's source like Qt, statically.
build_gmp() {
    local version stamp_want
    version=$(dpkg-query -W -f='${source:Version}' libgmp-dev)
    stamp_want=$(gmp_stamp)
    if is_current "$gmp_prefix" velkor-gmp-source "$stamp_want"; then
        log "cross GMP in $gmp_prefix is current ($stamp_want)"
        return
    fi
    ensure_deb_src
    local work=$gmp_prefix.work
    rm -rf "$work" "$gmp_prefix"
    mkdir -p "$work"
    log "fetching gmp $version source"
    (cd "$work" && apt-get source -qq --download-only "gmp=$version" 2>&1 |
        grep -v 'unsandboxed' || true)
    dpkg-source -q --no-check -x "$(ls "$work"/gmp_*.dsc)" "$work/gmp" >/dev/null
    # Debian's tarball leaves out the manual, which configure still lists.
    if [ ! -f "$work/gmp/doc/Makefile.in" ]; then
        mkdir -p "$work/gmp/doc"
        printf 'all install:\n\t@:\n.DEFAULT:\n\t@:\n' >"$work/gmp/doc/Makefile.in"
    fi
    log "building the cross GMP (-j$jobs)"
    # configure's config.guess compiles and runs a test program in a folder
    # it makes under TMPDIR, and leaves it there: in /tmp without this.
    mkdir "$work/tmp"
    (cd "$work/gmp" && export TMPDIR="$work/tmp" &&
        nice ./configure --host=x86_64-w64-mingw32 --prefix="$gmp_prefix" \
            --enable-cxx --enable-static --disable-shared \
            CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
            >"$work/configure.log" 2>&1 &&
        nice make -j"$jobs" >"$work/build.log" 2>&1 &&
        make install >"$work/install.log" 2>&1) ||
        { tail -n 40 "$work"/*.log; exit 1; }
    echo "$stamp_want" >"$gmp_prefix/velkor-gmp-source"
    rm -rf "$work"
    log "cross GMP installed in $gmp_prefix"
}

# Qt's own translations are data, the same for every platform: the host's,
# of the same version, fill the cross Qt's folder, where the build tree's
# programs find them as an installed Qt's would.
install_qt_translations() {
    mkdir -p "$qt_prefix/translations"
    cp -u /usr/share/qt6/translations/qtbase_*.qm "$qt_prefix/translations/"
}

# An apt source is added before anything else runs, so that it is the first
# thing the script says.
read_cache_folders
if ! is_current "$qt_prefix" velkor-qt-source "$(qt_stamp)" ||
   ! is_current "$gmp_prefix" velkor-gmp-source "$(gmp_stamp)"; then
    ensure_deb_src
fi
if [ "$mode" = all ]; then
    scripts/install-deps.sh build run test windows
else
    scripts/install-deps.sh build windows
fi
read_cache_folders
# One build of a folder at a time: a second run waits here, then finds it made.
mkdir -p "$(dirname "$qt_prefix")"
exec 8>"$qt_prefix.lock"
flock 8
build_qt
install_qt_translations
build_gmp
exec 8>&-
[ "$mode" = qt ] && exit 0

export VELKOR_WINDOWS_QT=$qt_prefix VELKOR_WINDOWS_GMP=$gmp_prefix
export WINEDEBUG=-all
build=$root/build/windows
log "building Velkor for Windows"
nice cmake --preset windows >/dev/null
nice cmake --build --preset windows --parallel "$jobs"

if [ "$mode" = all ]; then
    # Fresh prefixes every run, made before anything runs in them: the suites'
    # (Wine's null display driver) and the end-to-end test's (X11).
    for prefix in "$build/wine" "$build/tests/windows/wine-e2e"; do
        WINEPREFIX=$prefix tests/windows/wine.sh end
        rm -rf "$prefix" "$prefix.lock"
    done
    log "making the Wine prefixes"
    WINEPREFIX=$build/wine VELKOR_WINE_GRAPHICS=null tests/windows/wine-prefix.sh
    WINEPREFIX=$build/tests/windows/wine-e2e tests/windows/wine-prefix.sh
    log "testing under Wine"
    # VELKOR_TEST_RESULTS (scripts/test.sh): where its summary reads the results.
    ctest --preset windows ${VELKOR_TEST_RESULTS:+--output-junit "$VELKOR_TEST_RESULTS/windows.xml"}
fi
log "packaging"
(cd "$build" && nice cpack -C Release)
if [ "$mode" = all ]; then
    log "checking the installer under Wine"
    installer=$(ls "$build"/Velkor-*-win64.exe)
    WINEPREFIX=$build/wine-installer tests/support/own-home.sh \
        python3 tests/windows/installer_check.py "$installer" 2>&1 |
        tee "${VELKOR_TEST_RESULTS:-$build}/installer.log"
fi
ls -l "$build"/Velkor-*-win64.*
