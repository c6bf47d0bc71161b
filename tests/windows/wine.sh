#!/bin/sh
# Wine as every script and test of Velkor runs it:
#
#   wine.sh wine PROGRAM [ARGS...]   a Windows program in WINEPREFIX
#   wine.sh wineserver [ARGS...]     that prefix's server (-k, -w, -p)
#
# Debian installs the 64-bit loader and server under /usr/lib/wine, with
# wrappers on the PATH only for some package sets. The settings are the same
# for every run: a 64-bit prefix, no debug channels unless WINEDEBUG asks for
# them, no Mono or Gecko download prompt, and no menu builder, which would
# write desktop entries and icons for installed programs into the real home.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to use}"
export WINEPREFIX WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

tool=${1:?usage: wine.sh wine|wineserver [ARGS...]}
shift
case $tool in
    wine)
        path=/usr/lib/wine/wine64
        [ -x "$path" ] || path=$(command -v wine64 || command -v wine)
        ;;
    wineserver)
        path=/usr/lib/wine/wineserver64
        [ -x "$path" ] || path=$(command -v wineserver64 || command -v wineserver)
        ;;
    *)
        echo "usage: wine.sh wine|wineserver [ARGS...]" >&2
        exit 2
        ;;
esac
exec "$path" "$@"
