#!/bin/sh
# Draws a dark wire across each sample photo, removes it with `vellumo-cli line` along a rough
# guide stroke, and reports the PSNR of the wire's band against the photo before the wire.
# Photos: as bench/compare-inpainting.sh (it unpacks them on its first run).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
OUT=${1:-$BUILD/line-removal}
mkdir -p "$OUT"
cmake --build "$BUILD" --target vellumo-cli vellumo_line_psnr >/dev/null
for photo in "$BUILD"/bench-photos/*; do
  name=$(basename "${photo%.*}")
  size=$(identify -format "%w %h" "$photo")
  w=${size% *}; h=${size#* }
  x0=$((w / 20)); y0=$((h * 3 / 10)); x1=$((w - w / 20)); y1=$((h * 6 / 10))
  convert "$photo" -stroke 'rgb(20,20,20)' -strokewidth 3 -draw "line $x0,$y0 $x1,$y1" "$OUT/$name-wired.png"
  convert "$photo" -fill black -colorize 100 -stroke white -strokewidth 3 -draw "line $x0,$y0 $x1,$y1" "$OUT/$name-wire-mask.png"
  # A rough stroke: five points along the wire, a few pixels off.
  stroke=""
  for i in 0 1 2 3 4; do
    x=$((x0 + (x1 - x0) * i / 4)); y=$((y0 + (y1 - y0) * i / 4 + (i % 2) * 3 - 1))
    stroke="$stroke $x,$y"
  done
  "$BUILD/src/vellumo-cli" line "$OUT/$name-wired.png" --stroke "$stroke" --type straight --width 4 -o "$OUT/$name-repaired.png" 2>/dev/null
  printf "%s: " "$name"
  "$BUILD/bench/vellumo_line_psnr" "$photo" "$OUT/$name-wired.png" "$OUT/$name-repaired.png" "$OUT/$name-wire-mask.png"
done
