#!/bin/sh
# Renders updater_icon.svg into updater.ico: 16, 32, 48, 64, 128 and 256 pixels,
# 32-bit colour with alpha. Needs ImageMagick's convert; the .ico is committed so
# that building does not. Dates are left out so that the output is the same each run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -background none -density 96 "$here/updater_icon.svg" -resize 256x256 \
    -define png:exclude-chunks=date,time +set date:create +set date:modify "PNG32:$work/256.png"
images=""
for size in 16 32 48 64 128 256; do
    convert "$work/256.png" -filter Lanczos -resize "${size}x${size}" -alpha on \
        -define png:exclude-chunks=date,time +set date:create +set date:modify "PNG32:$work/$size.png"
    images="$images $work/$size.png"
done
# shellcheck disable=SC2086
convert $images -define png:exclude-chunks=date,time +set date:create +set date:modify "$here/updater.ico"
