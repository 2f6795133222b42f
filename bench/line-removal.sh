#!/bin/sh
# Draws a dark wire across each sample photo, removes it with `vellumo-cli line` along a rough
# guide stroke, and reports the PSNR of the wire's band against the photo before the wire: as
# wired, and as repaired. Three wires per photo: a slanted straight one (straight tool), one
# straight up and down (straight tool) and a sagging one (curve tool). A contact sheet of the
# wired and repaired photos goes to OUT/contact-sheet.png.
# Photos: as bench/compare-inpainting.sh (it unpacks them on its first run).
#
# Then the measured set (bench/LineSet.cpp): 24 cables, 3-12 px, faint and dark, light and dark,
# drawn on photos from Debian's wallpaper packages and scikit-image's samples (unpacked without
# installing them), one hand-like guide stroke each, removed at the automatic width; twelve tuned
# on, twelve held out. Figures per cable and a sheet per cable at 200 % in OUT/set/.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
OUT=${1:-$BUILD/line-removal}
mkdir -p "$OUT"
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_line_psnr >/dev/null
sheet=""
for photo in "$BUILD"/bench-photos/*; do
  name=$(basename "${photo%.*}")
  size=$(identify -format "%w %h" "$photo")
  w=${size% *}; h=${size#* }
  for kind in slanted vertical sagging; do
    case $kind in
      slanted)
        x0=$((w / 20)); y0=$((h * 3 / 10)); x1=$((w - w / 20)); y1=$((h * 6 / 10))
        draw="line $x0,$y0 $x1,$y1"; type=straight ;;
      vertical)
        x0=$((w * 2 / 5)); y0=$((h / 20)); x1=$((w * 2 / 5)); y1=$((h - h / 20))
        draw="line $x0,$y0 $x1,$y1"; type=straight ;;
      sagging)
        x0=$((w / 20)); y0=$((h / 4)); x1=$((w - w / 20)); y1=$((h / 4))
        cx=$((w / 2)); cy=$((h * 3 / 5))
        # The quadratic Bezier through these three points, as short lines (ImageMagick closes
        # its paths and polylines when it strokes them).
        draw=$(awk -v a=$x0 -v b=$y0 -v c=$cx -v d=$cy -v e=$x1 -v f=$y1 'BEGIN {
          for (i = 0; i <= 64; i++) { t = i / 64; u = 1 - t
            x = u*u*a + 2*u*t*c + t*t*e; y = u*u*b + 2*u*t*d + t*t*f
            if (i > 0) printf "line %.1f,%.1f %.1f,%.1f ", px, py, x, y
            px = x; py = y } }'); type=curve ;;
    esac
    convert "$photo" -fill none -stroke 'rgb(20,20,20)' -strokewidth 3 -draw "$draw" "$OUT/$name-$kind-wired.png"
    convert "$photo" -fill black -colorize 100 -fill none -stroke white -strokewidth 3 -draw "$draw" "$OUT/$name-$kind-mask.png"
    # A rough stroke: nine points along the wire, a few pixels off. The sagging wire is the
    # quadratic Bezier through the three points above.
    stroke=""
    for i in 0 1 2 3 4 5 6 7 8; do
      if [ "$kind" = sagging ]; then
        x=$(( (x0 * (8 - i) * (8 - i) + 2 * cx * i * (8 - i) + x1 * i * i) / 64 ))
        y=$(( (y0 * (8 - i) * (8 - i) + 2 * cy * i * (8 - i) + y1 * i * i) / 64 + (i % 2) * 4 - 2 ))
      else
        x=$((x0 + (x1 - x0) * i / 8 + (i % 2) * 3 - 1)); y=$((y0 + (y1 - y0) * i / 8 + (i % 2) * 3 - 1))
      fi
      stroke="$stroke $x,$y"
    done
    summary=$("$BUILD/src/vellumo-cli" line "$OUT/$name-$kind-wired.png" --stroke "$stroke" --type $type --width 4 \
      -o "$OUT/$name-$kind-repaired.png" 2>/dev/null)
    printf "%s %s (%s tool): " "$name" "$kind" "$type"
    "$BUILD/bench/vellumo_line_psnr" "$photo" "$OUT/$name-$kind-wired.png" "$OUT/$name-$kind-repaired.png" \
      "$OUT/$name-$kind-mask.png" | tr -d '\n'
    echo "; ${summary#line: }"
    sheet="$sheet $OUT/$name-$kind-wired.png $OUT/$name-$kind-repaired.png"
  done
done
montage $sheet -tile 6x -geometry 256x256+4+4 "$OUT/contact-sheet.png"
echo "Contact sheet: $OUT/contact-sheet.png"

SET=$BUILD/line-set-photos
if [ ! -f "$SET/Volna.jpg" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && for p in python3-skimage mate-backgrounds lomiri-wallpapers-20.04 plasma-workspace-wallpapers; do
     apt-get download "$p" >/dev/null && dpkg-deb -x "$p"_*.deb x; done)
  mkdir -p "$SET"
  for f in astronaut.png rocket.jpg motorcycle_left.png coffee.png chelsea.png; do
    cp "$tmp"/x/usr/lib/python3/dist-packages/skimage/data/$f "$SET/"
  done
  for f in Storm Dune Garden GreenMeadow LadyBird TwoWings Wood; do
    cp "$tmp"/x/usr/share/backgrounds/mate/nature/$f.jpg "$SET/"
  done
  cp "$tmp"/x/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg "$SET/"
  w="$tmp"/x/usr/share/wallpapers
  for f in EveningGlow Path Grey summer_1am Kite BytheWater ColdRipple FallenLeaf DarkestHour; do
    cp "$w"/$f/contents/images/2560x1600.jpg "$SET/$f.jpg"
  done
  cp "$w"/Kokkini/contents/images/3840x2160.png "$SET/Kokkini.png"
  cp "$w"/Volna/contents/images/5120x2880.jpg "$SET/Volna.jpg"
  rm -rf "$tmp"
fi
cmake --build "$BUILD" --target vellumo_line_set >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bench/vellumo_line_set" "$SET" "$OUT/set" all
