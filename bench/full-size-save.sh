#!/bin/sh
# Time and peak memory of saving a 12240 x 8160 photo edited at 6000 x 4000 at its own size.
#   sh bench/full-size-save.sh [WORK_DIR]
# Makes the photo (a 100 MP JPEG from the batch fixtures) once, then runs one repair and the save
# under GNU time, with the PatchMatch finish at full resolution timed beside it.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
WORK=${1:-$BUILD/full-size-save-bench}
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo_batch_fixtures vellumo_full_size_save >/dev/null
if [ ! -f "$WORK/photos/photo000.jpg" ]; then
  "$BUILD/bench/vellumo_batch_fixtures" "$WORK" 1 12240 8160 0.2 >/dev/null
fi
rm -rf "$WORK/saved"
/usr/bin/time -f "whole run: %e s, peak memory %M KB" \
  "$BUILD/bench/vellumo_full_size_save" "$WORK/photos/photo000.jpg" "$WORK/saved" --finish
