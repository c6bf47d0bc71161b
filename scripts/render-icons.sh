#!/usr/bin/env bash
# Renders resources/icons/velkor.svg into the PNGs the build compiles into the
# program and installs into the icon theme. Run it by hand after changing the
# SVG and commit the PNGs, so that building needs no SVG renderer.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"

for tool in rsvg-convert convert identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "render-icons.sh: $tool is missing (scripts/install-deps.sh packaging installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio velkor.svg -o "$tmp/$size.png"
    if [ "$size" -eq 32 ]; then
        # The window icon proper: 16 colours at most (transparency included),
        # an indexed PNG with a palette of that size, without dithering so the
        # flat areas stay flat.
        convert "$tmp/$size.png" -strip +dither -colors 16 PNG8:"velkor-$size.png"
        colours=$(identify -format '%k' "velkor-$size.png")
        if [ "$colours" -gt 16 ]; then
            echo "render-icons.sh: velkor-32.png has $colours colours" >&2
            exit 1
        fi
    else
        convert "$tmp/$size.png" -strip PNG32:"velkor-$size.png"
    fi
done
# The icon embedded in the Windows executable: every size in one file.
convert velkor-16.png velkor-24.png velkor-32.png velkor-48.png velkor-64.png \
    velkor-128.png velkor-256.png velkor.ico
ls -l velkor-*.png velkor.ico
