#!/bin/sh
# Runs a Windows program of the cross build under Wine: CTest's emulator for
# every Windows test, and the end-to-end test's way of starting velkor.exe.
# The cross Qt's DLLs and the mingw runtime are found through WINEPATH, the
# build tree holding no copies of them. WINEPREFIX names the Wine prefix
# (made here on first use, under a lock, so parallel tests never boot it twice);
# wine.sh has the rest of Wine's settings.
set -eu

: "${VELKOR_WINDOWS_QT:?VELKOR_WINDOWS_QT must name the cross Qt (each Windows test has it)}"
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to use}"
# Qt sends test and log output to the debugger when no console window is
# attached, as under Wine: this keeps it on stdout and stderr for CTest.
export QT_FORCE_STDERR_LOGGING=1
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-Z:$WINEPREFIX/velkor-fonts}
# Wine keeps QT_* variables (those of the Linux desktop) away from Windows
# programs and hands over WINEQT_* ones under the QT_ name instead.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$name=\"\$$name\""
done
export WINEPATH="Z:$VELKOR_WINDOWS_QT/bin;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"

here=$(dirname "$0")
VELKOR_WINE_GRAPHICS=${VELKOR_WINE_GRAPHICS:-null} "$here/wine-prefix.sh"
exec "$here/wine.sh" wine "$@"
