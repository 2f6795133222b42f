#!/bin/sh
# Pastes an object (an ellipse cut out of another sample photo) into each sample photo, marks it
# with `vellumo-cli smartmark` twice, with a short stroke inside it (half its width) and with a
# scribble across it, and reports the IoU of the mask found against the pasted ellipse and the
# time. A contact sheet of the composites and masks goes to OUT/contact-sheet.png.
# Photos: as bench/compare-inpainting.sh (it unpacks them on its first run).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
OUT=${1:-$BUILD/smart-mark}
mkdir -p "$OUT"
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli >/dev/null
sheet=""
# The object's texture comes from the photo before in the set (the last one for the first).
for donor in "$BUILD"/bench-photos/*; do :; done
for photo in "$BUILD"/bench-photos/*; do
  name=$(basename "${photo%.*}")
  size=$(identify -format "%w %h" "$photo")
  w=${size% *}; h=${size#* }
  cx=$((w / 2)); cy=$((h / 2)); rx=$((w / 5)); ry=$((h / 6))
  convert -size "${w}x${h}" xc:black -fill white -draw "ellipse $cx,$cy $rx,$ry 0,360" "$OUT/$name-object.png"
  convert "$donor" -resize "${w}x${h}!" "$OUT/$name-texture.png"
  convert "$photo" "$OUT/$name-texture.png" "$OUT/$name-object.png" -composite "$OUT/$name-pasted.png"
  for kind in short-one-crop short scribble-one-crop scribble; do
    crop=""
    case $kind in *one-crop)
      # The stroke's own crop only, as before the search could widen: the stroke's box and the
      # editor's margin of 25 points of a 390-point canvas.
      m=$((25 * w / 390)) ;;
    esac
    if [ "${kind%-one-crop}" = short ]; then
      stroke="$((cx - rx / 2)),$cy $cx,$((cy + 3)) $((cx + rx / 2)),$cy"
      [ -n "${m:-}" ] && crop="$((cx - rx / 2 - m)),$((cy - m)),$((rx + 2 * m)),$((3 + 2 * m))"
    else
      stroke="$((cx - rx * 4 / 5)),$((cy - ry / 3)) $((cx - rx / 3)),$((cy + ry / 2)) $cx,$((cy - ry / 2)) $((cx + rx / 3)),$((cy + ry / 2)) $((cx + rx * 4 / 5)),$((cy - ry / 4))"
      [ -n "${m:-}" ] && crop="$((cx - rx * 4 / 5 - m)),$((cy - ry / 2 - m)),$((rx * 8 / 5 + 2 * m)),$((ry + 2 * m))"
    fi
    m=""
    summary=$("$BUILD/src/vellumo-cli" smartmark "$OUT/$name-pasted.png" --stroke "$stroke" ${crop:+--crop "$crop"} \
      -o "$OUT/$name-$kind-mask.png" 2>/dev/null) || true  # exit status 1: no object found, the mask all black
    both=$(convert "$OUT/$name-$kind-mask.png" "$OUT/$name-object.png" -compose multiply -composite -format "%[fx:mean]" info:)
    either=$(convert "$OUT/$name-$kind-mask.png" "$OUT/$name-object.png" -compose lighten -composite -format "%[fx:mean]" info:)
    printf "%s %s stroke: IoU %s; %s\n" "$name" "$kind" "$(echo "$both $either" | awk '{ printf "%.3f", ($2 > 0 ? $1 / $2 : 0) }')" \
      "${summary#smartmark: }"
    sheet="$sheet $OUT/$name-pasted.png $OUT/$name-$kind-mask.png"
  done
  donor=$photo
done
montage $sheet -tile 8x -geometry 256x256+4+4 "$OUT/contact-sheet.png"
echo "Contact sheet: $OUT/contact-sheet.png"

# Composites at 12 MP (bench/SmartMarkSet.cpp): patterned and two-coloured objects marked with a
# stroke inside them half their width, a spoon and a pole marked along their length, on the
# photos bench/line-removal.sh unpacks (run it first); IoU and time per object.
cmake --build "$BUILD" --target vellumo_smart_mark_set >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bench/vellumo_smart_mark_set" "$BUILD/line-set-photos" "$OUT/set" all
