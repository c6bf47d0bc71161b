#!/bin/sh
# Makes the Wine prefix WINEPREFIX names, once: boots it and waits until Wine
# has finished writing it (VELKOR_WINE_GRAPHICS=null: with Wine's null display
# driver), so the programs run in it start the same way every
# time. Callers running at once wait on one lock; the second finds it made.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to make}"
wine="$(dirname "$0")/wine.sh"

[ -f "$WINEPREFIX/.velkor-ready" ] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/.velkor-ready" ] && exit 0

rm -rf "$WINEPREFIX"
# No display while the prefix is made: nothing may open a window.
DISPLAY= "$wine" wine wineboot --init >/dev/null 2>&1
"$wine" wineserver -w
if [ "${VELKOR_WINE_GRAPHICS:-x11}" = null ]; then
    # Wine's null display driver: windows are made but drawn nowhere, so the
    # test suites (Qt's offscreen platform) need no X server.
    cat >"$WINEPREFIX/velkor-graphics.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"
REG
    DISPLAY= "$wine" wine regedit /S 'Z:'"$WINEPREFIX"'/velkor-graphics.reg' >/dev/null 2>&1
    "$wine" wineserver -w
fi
# Qt's offscreen platform reads fonts from one folder (QT_QPA_FONTDIR, set by
# wine-run.sh): the host's DejaVu and Noto CJK, which the Linux suites use too.
mkdir -p "$WINEPREFIX/velkor-fonts"
for font in /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf \
            /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc; do
    if [ -f "$font" ]; then
        ln -sf "$font" "$WINEPREFIX/velkor-fonts/"
    fi
done
touch "$WINEPREFIX/.velkor-ready"
