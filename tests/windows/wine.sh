#!/bin/sh
# Wine as every script and test of Velkor runs it:
#
#   wine.sh wine PROGRAM [ARGS...]   a Windows program in WINEPREFIX
#   wine.sh wineserver [ARGS...]     that prefix's server (-k, -w, -p)
#   wine.sh end                      ends the prefix's programs and server,
#                                    waits for them, and removes the server's
#                                    folder from /tmp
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
# Debian's Wine keeps a prefix's server socket in a folder it makes under
# TMPDIR (when there is no /run/user folder), named in $WINEPREFIX/wineserver.
# Each test has a TMPDIR of its own; the prefix's programs must all find the
# one server, so Wine's is always /tmp.
export TMPDIR=/tmp

server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=$(command -v wineserver64 || command -v wineserver)

# For the leftovers check: this run's prefix, whose server's folder is ours.
if [ -n "${VELKOR_STARTED_LOG:-}" ] && [ "${1:-}" != end ]; then
    python3 "$(dirname "$0")/../support/leftovers.py" started wine "$WINEPREFIX"
fi

tool=${1:?usage: wine.sh wine|wineserver|end [ARGS...]}
shift
case $tool in
    wine)
        path=/usr/lib/wine/wine64
        [ -x "$path" ] || path=$(command -v wine64 || command -v wine)
        ;;
    wineserver)
        path=$server
        ;;
    end)
        "$server" -k 2>/dev/null || true
        "$server" -w 2>/dev/null || true
        if [ -f "$WINEPREFIX/wineserver" ]; then
            name=$(cat "$WINEPREFIX/wineserver")
            case $name in
                wine-??????) rm -rf "/tmp/$name" ;;
            esac
            rm -f "$WINEPREFIX/wineserver"
        fi
        exit 0
        ;;
    *)
        echo "usage: wine.sh wine|wineserver|end [ARGS...]" >&2
        exit 2
        ;;
esac
exec "$path" "$@"
