#!/bin/sh
# Peak memory of the repair roads on large photos, and the editor's memory over many repairs.
#   sh bench/memory.sh [WORK_DIR] [CYCLES]
# Makes a 100 MP (12000 x 8400) and a 24 MP (6000 x 4000) JPEG, each with a mask holding one
# elliptic hole of 0.2 % of the photo, then measures under GNU time: `vellumo-cli complete` and
# `vellumo-cli repair --engine patchmatch` on each; the program's road (the photo opened through
# the intake, GO, Done) on the 100 MP photo; and CYCLES (default 50) GO / Done cycles in one editor.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
WORK=${1:-$BUILD/memory-bench}
CYCLES=${2:-50}
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_batch_fixtures vellumo_go_memory >/dev/null
for size in "12000 8400 100mp" "6000 4000 24mp"; do
  set -- $size
  if [ ! -f "$WORK/$3/photos/photo000.jpg" ]; then
    "$BUILD/bench/vellumo_batch_fixtures" "$WORK/$3" 1 "$1" "$2" 0.2 >/dev/null
  fi
done
for mp in 100mp 24mp; do
  photo="$WORK/$mp/photos/photo000.jpg"
  mask="$WORK/$mp/masks/photo000.png"
  echo "$mp:"
  /usr/bin/time -f "  vellumo-cli complete: %e s, peak memory %M KB" \
    "$BUILD/src/vellumo-cli" complete "$photo" "$mask" -o "$WORK/$mp/complete.jpg" >/dev/null 2>"$WORK/err" || true
  grep -v '^ *Command' "$WORK/err"
  /usr/bin/time -f "  vellumo-cli repair --engine patchmatch: %e s, peak memory %M KB" \
    "$BUILD/src/vellumo-cli" repair "$photo" "$mask" --engine patchmatch -o "$WORK/$mp/repair.jpg" >/dev/null 2>"$WORK/err" || true
  grep -v '^ *Command' "$WORK/err"
done
echo "the program, 100 MP photo, $CYCLES GO / Done cycles:"
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "  whole run: %e s, peak memory %M KB" \
  "$BUILD/bench/vellumo_go_memory" "$WORK/100mp/photos/photo000.jpg" "$CYCLES" "$WORK/go" 2>&1 | sed 's/^/  /'
