#!/bin/sh
# The blind comparison of two GO roads on the photos and holes of bench/blind-set/: by default this
# tree's plain fill (the window's) against this tree's structure-first fill (`repair --structure`).
#   sh bench/blind-compare.sh [OUT_DIR] [SET]
# SET is heldout (the default: the holes never tuned on), tuning or all. Writes OUT_DIR/sheets/
# (the sheets a grader sees, with README.txt: the grading rule), OUT_DIR/key/key.csv (which road is
# A and which B on each sheet: keep it from the grader), OUT_DIR/times.csv and OUT_DIR/work/.
# The grader writes OUT_DIR/grades.csv (sheet,A,B,preferred); then
#   build/bench/vellumo_blind_compare tally --key OUT_DIR/key/key.csv --grades OUT_DIR/grades.csv
# prints the tally per family (add --work OUT_DIR/work for how often the no-reference score's first
# is the one preferred). OPTIONS (default --structure) are the second road's options of `repair`,
# for instance OPTIONS="--structure --one-vote-finish". BEFORE=COMMIT compares the GO road of that
# commit (built in a folder of its own) with this tree's; ROAD_B=gmic compares this tree's road with
# G'MIC's inpaint_matchpatch (Debian's gmic). REUSE=1 keeps the first road's outputs from an earlier
# run into the same OUT_DIR (the baseline is fixed).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
OUT=${1:-$BUILD/blind-compare}
SET=${2:-heldout}
BEFORE=${BEFORE:-}
OPTIONS=${OPTIONS:---structure}
PHOTOS=$BUILD/blind-photos
BASE=$BUILD/blind-before

if [ ! -d "$PHOTOS" ]; then
  tmp=$(mktemp -d)
  for package in $(grep -v '^#' bench/blind-set/photos.txt | awk '{print $2}' | sort -u); do
    (cd "$tmp" && apt-get download "$package" >/dev/null && mkdir -p "$package" && dpkg-deb -x "$package"_*.deb "$package")
  done
  cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target vellumo_blind_compare >/dev/null
  "$BUILD/bench/vellumo_blind_compare" photos --list bench/blind-set/photos.txt --from "$tmp" --out "$PHOTOS"
  rm -rf "$tmp"
fi

cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_blind_compare >/dev/null
if [ "${ROAD_B:-}" = gmic ]; then
  command -v gmic >/dev/null 2>&1 || apt-get install -y --no-install-recommends gmic >/dev/null
  ROAD_A="after=$BUILD/src/vellumo-cli"
  ROAD_OTHER=gmic
elif [ -z "$BEFORE" ]; then
  ROAD_A="plain=$BUILD/src/vellumo-cli"
  ROAD_OTHER="$(printf '%s' "$OPTIONS" | sed 's/--//g; s/ \+/+/g')=$BUILD/src/vellumo-cli $OPTIONS"
else
  # The road before, built from its commit's files in a folder of its own.
  if [ ! -x "$BASE/build/src/vellumo-cli" ] || [ "$(cat "$BASE/commit" 2>/dev/null)" != "$BEFORE" ]; then
    rm -rf "$BASE" && mkdir -p "$BASE/src"
    git archive "$BEFORE" | tar -x -C "$BASE/src"
    cmake -S "$BASE/src" -B "$BASE/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BASE/build" --target vellumo-cli -j "${JOBS:-2}" >/dev/null
    echo "$BEFORE" >"$BASE/commit"
  fi
  ROAD_A="before=$BASE/build/src/vellumo-cli"
  ROAD_OTHER="after=$BUILD/src/vellumo-cli"
fi
"$BUILD/bench/vellumo_blind_compare" make --cases bench/blind-set/cases.txt --photos "$PHOTOS" --out "$OUT" \
  --set "$SET" --a "$ROAD_A" --b "$ROAD_OTHER" ${REUSE:+--reuse "${ROAD_A%%=*}"}
echo "Sheets in $OUT/sheets (grading rule: $OUT/sheets/README.txt); key in $OUT/key"
