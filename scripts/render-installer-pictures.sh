#!/usr/bin/env bash
# Renders the Windows installer's pictures from resources/icons/velkor.svg
# into resources/windows/: the side picture of the welcome and finish pages
# (164 x 314 pixels at 100 %) and the header picture of the other pages
# (150 x 57), each also at 200 %, drawn at that size rather than doubled.
# Run it by hand after changing the icon and commit the BMPs, so that the
# installer is the same wherever it is built and building needs no renderer.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and the fonts the
# tests use (fonts-dejavu-core, fonts-noto-cjk).
set -euo pipefail
cd "$(dirname "$0")/../resources"

for tool in rsvg-convert convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "render-installer-pictures.sh: $tool is missing (scripts/install-deps.sh packaging test installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# picture <scale> : both pictures at that scale (1 or 2).
picture() {
    local s=$1
    # The side picture: the tag on a pale wash of its red, the name under it.
    rsvg-convert --width $((112 * s)) --height $((112 * s)) icons/velkor.svg -o "$tmp/side-icon.png"
    convert -size $((164 * s))x$((314 * s)) gradient:'#ffffff-#fbe3e2' \
        "$tmp/side-icon.png" -gravity north -geometry +0+$((64 * s)) -composite \
        -font DejaVu-Sans-Bold -pointsize $((22 * s)) -fill '#7f1515' \
        -annotate +0+$((196 * s)) 'Velkor' \
        -font Noto-Sans-CJK-JP -pointsize $((13 * s)) -fill '#5d4037' \
        -annotate +0+$((230 * s)) '割引計算' \
        -background white -flatten -type TrueColor BMP3:"windows/installer-side-$((100 * s)).bmp"
    # The header picture: on the header's white, the tag at its right.
    rsvg-convert --width $((44 * s)) --height $((44 * s)) icons/velkor.svg -o "$tmp/header-icon.png"
    convert -size $((150 * s))x$((57 * s)) xc:white \
        "$tmp/header-icon.png" -gravity east -geometry +$((8 * s))+0 -composite \
        -background white -flatten -type TrueColor BMP3:"windows/installer-header-$((100 * s)).bmp"
}
picture 1
picture 2
ls -l windows/installer-*.bmp
