#!/usr/bin/env bash
# Regenerates every icon from icon.svg. Needs librsvg2-bin, imagemagick and
# fonts-noto-cjk (the glyph is drawn with Noto Sans CJK Bold).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

png() { rsvg-convert -w "$1" -h "$1" icon.svg -o "$2"; }
png 32 32x32.png
png 128 128x128.png
png 256 128x128@2x.png
for size in 16 24 48 64 256; do png "$size" "$tmp/$size.png"; done

# Windows: several sizes in one file.
/usr/bin/convert "$tmp/16.png" "$tmp/24.png" 32x32.png "$tmp/48.png" "$tmp/64.png" "$tmp/256.png" icon.ico

# macOS: "icns", total length, then (type, length, PNG) chunks, big-endian.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
chunks=("icp5 32x32.png" "ic07 128x128.png" "ic08 $tmp/256.png" "ic13 128x128@2x.png")
total=8
for c in "${chunks[@]}"; do set -- $c; total=$((total + 8 + $(stat -c %s "$2"))); done
{
  printf icns; be32 "$total"
  for c in "${chunks[@]}"; do
    set -- $c
    printf '%s' "$1"; be32 $((8 + $(stat -c %s "$2"))); cat "$2"
  done
} > icon.icns
