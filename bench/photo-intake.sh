#!/bin/sh
# Time and peak memory of taking photos in (the program's intake at the lowest device tier,
# 6000 px) and of reading them in vellumo-cli: a 100 MP JPEG (12000 x 8400), a 68-byte PNG whose
# header declares 60000 x 60000 pixels, and the same JPEG cut in half. Needs GNU time.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
WORK=${1:-$BUILD/intake-bench}
cmake -S . -B "$BUILD" -DVELLUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target vellumo-cli vellumo_intake_probe vellumo_batch_fixtures >/dev/null
mkdir -p "$WORK"
if [ ! -f "$WORK/photos/photo000.jpg" ]; then
  "$BUILD/bench/vellumo_batch_fixtures" "$WORK" 1 12000 8400 2 >/dev/null
fi
photo="$WORK/photos/photo000.jpg"
printf '\211\120\116\107\015\012\032\012\000\000\000\015\111\110\104\122\000\000\352\140\000\000\352\140\010\006\000\000\000\200\322\165\102\000\000\000\013\111\104\101\124\170\234\143\140\100\005\000\000\020\000\001\071\275\217\145\000\000\000\000\111\105\116\104\256\102\140\202' >"$WORK/bomb.png"
head -c $(( $(wc -c <"$photo") / 2 )) "$photo" >"$WORK/cut.jpg"
for file in "$photo" "$WORK/bomb.png" "$WORK/cut.jpg"; do
  echo "$(basename "$file"):"
  /usr/bin/time -f "  intake: %e s, peak memory %M KB" "$BUILD/bench/vellumo_intake_probe" "$file" 6000 \
    | sed 's/^/  /' || true
  # `smartmark` with a stroke far outside reads the photo whole, then stops at the stroke.
  /usr/bin/time -f "  vellumo-cli reading: %e s, peak memory %M KB" "$BUILD/src/vellumo-cli" smartmark "$file" \
    --stroke "-1e6,-1e6" -o "$WORK/unused.png" >/dev/null 2>"$WORK/cli.err" || true
  grep -v -e '^ *Command' -e 'outside the photo' "$WORK/cli.err" | sed 's/^/  /'
done
